#include "tests/support/cloud/CloudStandIn.hpp"
#include "tests/support/cloud/CloudKitRoutes.hpp"
#include "tests/support/cloud/CloudSyncRoutes.hpp"
#include "tests/support/cloud/CloudText.hpp"
#include "tests/support/cloud/ServerStop.hpp"

#include <cerrno>
#include <system_error>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <variant>

#include <pthread.h>

#include <httplib.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include "Platform/Net/ListenSocket.hpp"

namespace plimo::test {
namespace {

using Clock = std::chrono::system_clock;
using RecordedRequest = CloudStandIn::RecordedRequest;
using Fault = CloudStandIn::Fault;

// --- Encoding and signatures, written here on purpose rather than shared with the
// client: a fault in the client's own code must not be able to agree with itself.

bool unreserved(unsigned char c) { return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~'; }

// Encodes as OAuth 1.0 asks: a blank becomes %20, not a plus sign, and the hex digits are upper
// case. The signature covers this text byte for byte, so another spelling would refuse a correct
// client. "a b/c" gives "a%20b%2Fc".
std::string encode(std::string_view text) {
    std::string out;
    // Room for the percent sign, two digits and the zero byte that snprintf adds.
    char buffer[4];
    for (const unsigned char c : text) {
        if (unreserved(c)) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(buffer, sizeof buffer, "%%%02X", c);
            out += buffer;
        }
    }
    return out;
}

// Turns %XX back into bytes. Queries and forms also read a plus sign as a blank; paths and OAuth
// header values keep it. A broken escape stays as it is: "%41" gives "A", but "%4" and "%zz" come
// out unchanged.
std::string decode(std::string_view text, bool plusAsSpace) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The second digit must still be an index of the text: "%41" at the very end passes with i
        // = 0 and size 3. The casts keep bytes above 127 from reaching isxdigit() as negative
        // numbers.
        if (text[i] == '%' && i + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
            out += static_cast<char>(std::stoi(std::string(text.substr(i + 1, 2)), nullptr, 16));
            // Passes the two digits; the loop's own step passes the percent sign.
            i += 2;
        } else if (plusAsSpace && text[i] == '+') {
            out += ' ';
        } else {
            out += text[i];
        }
    }
    return out;
}

// Text as HTML shows it, never as markup.
std::string htmlText(std::string_view text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// A plain page titled `title` (text) above `body` (markup).
std::string webPage(const std::string& title, const std::string& body) {
    // The title is escaped in both places, as callers put a kit's name in it. The body goes out as
    // given, so a caller must escape any outside text it puts there.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + htmlText(title) +
           "</title></head><body><h1>" + htmlText(title) + "</h1>" + body + "</body></html>";
}

// Splits a query or form body into decoded pairs, keeping their order and any repeated names,
// since the signature covers repeats too. "a=1&&b=x+y&c" gives (a, "1"), (b, "x y") and (c, ""):
// empty items are skipped, and a name without "=" gets an empty value.
std::vector<std::pair<std::string, std::string>> parsePairs(std::string_view text) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t start = 0;
    while (start <= text.size() && !text.empty()) {
        std::size_t end = text.find('&', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view item = text.substr(start, end - start);
        if (!item.empty()) {
            const std::size_t equals = item.find('=');
            // Split at the first "=" and decoded afterwards, so a later "=" or an encoded %3D
            // stays part of the value.
            pairs.emplace_back(decode(item.substr(0, equals), true),
                               equals == std::string_view::npos ? "" : decode(item.substr(equals + 1), true));
        }
        start = end + 1;
        if (end == text.size()) {
            break;
        }
    }
    return pairs;
}

std::string base64(const unsigned char* data, std::size_t size) {
    // EVP_EncodeBlock writes four characters for each three bytes begun, and a zero byte after
    // them: 20 bytes need 4 * 7 + 1 = 29. The resize below drops the zero byte and leaves 28.
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(length));
    return out;
}

std::optional<std::string> unbase64(const std::string& text) {
    // Empty text is valid and gives an empty string, so a caller sees a missing header as empty
    // and not as bad Base64.
    if (text.empty()) {
        return std::string();
    }
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::string out(text.size(), '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts padding as zero bytes: for "QUI=" it reports 3, and taking off one
    // leaves the two bytes "AB".
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    out.resize(static_cast<std::size_t>(length) - padding);
    return out;
}

// HMAC-SHA1 as Base64; the digest has 20 bytes, so the text has 28 characters.
std::string hmacSignature(const std::string& key, const std::string& text) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(text.data()),
         text.size(), digest, &length);
    return base64(digest, length);
}

// The argument counts random bytes, not characters: 18 bytes give 24 characters and 24 bytes give
// 32.
std::string randomToken(std::size_t bytes) {
    std::vector<unsigned char> data(bytes);
    RAND_bytes(data.data(), static_cast<int>(bytes));
    // Base64 on purpose: "+", "/" and "=" test every place that must encode them.
    return base64(data.data(), data.size());
}

// The parameters of an "Authorization: OAuth k="v", …" header, decoded; none when
// the header does not have that form.
std::optional<std::map<std::string, std::string>> parseAuthorization(const std::string& header) {
    if (!header.starts_with("OAuth ")) {
        return std::nullopt;
    }
    std::map<std::string, std::string> parameters;
    // Starts behind the six characters of "OAuth ".
    std::size_t i = 6;
    // Each turn skips blanks and commas and reads one name="value" pair. The header 'OAuth a="1",
    // b="x%2By"' gives a = "1" and b = "x+y". A value without quotes, or a quote that never
    // closes, makes the whole header invalid.
    while (i < header.size()) {
        while (i < header.size() && (header[i] == ' ' || header[i] == ',')) {
            ++i;
        }
        if (i >= header.size()) {
            break;
        }
        const std::size_t equals = header.find('=', i);
        if (equals == std::string::npos || equals + 1 >= header.size() || header[equals + 1] != '"') {
            return std::nullopt;
        }
        const std::size_t close = header.find('"', equals + 2);
        if (close == std::string::npos) {
            return std::nullopt;
        }
        // The value lies between the quotes, hence equals + 2 and the length less 2. A name sent
        // twice keeps its last value.
        parameters[header.substr(i, equals - i)] = decode(header.substr(equals + 2, close - equals - 2), false);
        i = close + 1;
    }
    return parameters;
}

// Picks the HTTP status for an error that names none of its own. The first four codes are statuses
// already; 5101, an address in use, becomes 409; codes not listed, such as 103, become 400.
int statusForCode(int code) {
    switch (code) {
    case 401:
    case 403:
    case 404:
    case 413: return code;
    case 5100:
    case 3100:
    case 1100:
    case 2100: return 404;
    case 5101: return 409;
    case 5102: return 403;
    case 99: return 500;
    default: return 400;
    }
}

// The processor clocks of the threads that serve, read while they run. A thread
// that has ended no longer answers its clock, so stop() banks the time first.
class ServerClocks {
public:
    // Must be called on the thread that is to be counted, as it looks up the clock of the calling
    // thread. A thread whose clock cannot be found is left out.
    void addCurrentThread() {
        clockid_t clock{};
        if (pthread_getcpuclockid(pthread_self(), &clock) == 0) {
            const std::lock_guard lock(mutex_);
            clocks_.push_back(clock);
        }
    }
    double seconds() const {
        const std::lock_guard lock(mutex_);
        return banked_ + running();
    }
    // Before the threads end: their time so far stays counted.
    void bank() {
        const std::lock_guard lock(mutex_);
        // Adding the time and dropping the clocks happen in one hold of the lock, so seconds()
        // neither loses this time nor counts it twice. A second call finds no clocks and adds
        // nothing.
        banked_ += running();
        clocks_.clear();
    }

private:
    // The caller must hold mutex_. A clock that cannot be read, such as that of an ended thread,
    // adds nothing to the sum.
    double running() const {
        double total = 0;
        for (const clockid_t clock : clocks_) {
            timespec used{};
            if (clock_gettime(clock, &used) == 0) {
                total += static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
            }
        }
        return total;
    }

    mutable std::mutex mutex_;
    std::vector<clockid_t> clocks_;
    double banked_ = 0;
};

// httplib's pool, its threads' clocks noted as each takes its first connection.
class CountedPool final : public httplib::TaskQueue {
public:
    CountedPool(std::size_t threads, std::shared_ptr<ServerClocks> clocks)
        : pool_(threads), clocks_(std::move(clocks)) {}
    void enqueue(std::function<void()> task) override {
        // The task takes its own reference to the clocks, so it needs nothing of this object while
        // it runs.
        pool_.enqueue([task = std::move(task), clocks = clocks_] {
            // Kept per thread, so a pool thread is added at its first task and not again at later
            // ones; adding it twice would count its time twice.
            thread_local const ServerClocks* noted = nullptr;
            if (noted != clocks.get()) {
                clocks->addCurrentThread();
                noted = clocks.get();
            }
            task();
        });
    }
    void shutdown() override { pool_.shutdown(); }
    void on_idle() override { pool_.on_idle(); }

private:
    httplib::ThreadPool pool_;
    std::shared_ptr<ServerClocks> clocks_;
};

}  // namespace

struct CloudStandIn::Impl : std::enable_shared_from_this<CloudStandIn::Impl> {
    // One server with the thread that runs its accept loop. The server sits behind a pointer so
    // that its address stays the same when the Listener moves; the thread refers to it.
    struct Listener {
        std::unique_ptr<httplib::Server> server;
        std::thread thread;
        int port = 0;
    };

    using Handler = std::function<Outcome(const httplib::Request&, const std::string& body, RecordedRequest&)>;

    // Not recursive: code that holds it must not call writeEnvelope(), writeFault() or a wait, nor
    // a public method that locks.
    mutable std::mutex mutex;
    std::condition_variable stopped;
    bool stopping = false;
    std::uint64_t releases = 0;  // how many times releaseLateAnswers() ran

    std::vector<Listener> listeners;
    const std::shared_ptr<ServerClocks> clocks = std::make_shared<ServerClocks>();

    std::map<std::string, User> users;                                  // by e-mail
    std::map<std::string, std::pair<std::string, std::string>> tokens;  // token -> (secret, e-mail)
    std::int64_t nextUserID = 1001;
    std::chrono::seconds skew{0};
    ClockPlacement clockPlacement = ClockPlacement::none;
    std::optional<std::chrono::seconds> timestampWindow;
    bool nonceCheck = false;
    // Filled just while nonceCheck is on, and kept when the check is turned off.
    std::set<std::string> nonces;
    nlohmann::json minimumBuild = 0;
    std::optional<nlohmann::json> fontCatalogue = nlohmann::json::array();
    // Keyed by method and decoded path without the query; the fault at the front of a list is due
    // first.
    std::map<std::pair<std::string, std::string>, std::vector<Fault>> faults;
    std::vector<RecordedRequest> record;
    std::vector<FeedbackReport> feedback;
    std::function<void(const FeedbackReport&)> feedbackObserver;  // called under `mutex`
    std::optional<std::string> noticeForAll;                      // the notices of users without their own
    nlohmann::json analytics;
    CloudSyncData sync;
    bool demoForNewUsers = false;
    std::size_t minimumPasswordLength = 0;
    std::int64_t feedBuild = 0;
    std::string feedVersion = "0.0";
    // When set, it is served in place of the feed made from feedBuild and feedVersion.
    std::optional<std::string> feedText;

    std::filesystem::path blobFolder;
    std::uint64_t blobSize = 0;
    std::string blobSHA1;
    std::uint64_t uploadCounter = 0;
    std::optional<std::uint64_t> uploadSizeLimit;
    std::optional<std::chrono::milliseconds> slowDownloads;
    double droppedShare = 0;
    int dropped = 0;
    // A fixed seed, so downloads that come in the same order are dropped in the same pattern on
    // each run.
    std::minstd_rand dropPicks{20261214};

    Impl() {
        // mkdtemp() replaces the X characters in place, so the string must be writable and
        // afterwards holds the name of the new folder.
        std::string pattern = (std::filesystem::temp_directory_path() / "plimo-cloud-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("the stand-in cannot make its folder");
        }
        blobFolder = pattern;
    }

    ~Impl() {
        // With an error code remove_all() does not throw for a file it cannot delete, which would
        // end the program inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(blobFolder, ignored);
    }

    // The server's idea of the time in whole seconds; the caller must hold the mutex. With a skew
    // of -30 a real time of 1000 reads as 970, and the Date header, the server_clock entries and
    // the timestamp check follow it.
    std::int64_t now() const {
        return std::chrono::duration_cast<std::chrono::seconds>(Clock::now().time_since_epoch() + skew).count();
    }

    nlohmann::json userJSON(const User& user) const {
        nlohmann::json json = {
            {"id", user.id}, {"email", user.email}, {"name", user.name}, {"features", user.features}};
        // Progress that is not text is left out of the answer rather than sent as null.
        if (user.progress.is_string()) {
            json["app_progress"] = user.progress;
        }
        return json;
    }

    // Removes and returns the fault due for this request, or none; the caller must hold the mutex.
    // The front fault's "after" lets requests pass first: with after = 2 two calls count it down
    // and return none, and the third takes the fault. Faults behind it do not count down until it
    // is gone.
    std::optional<Fault> takeFault(const std::string& method, const std::string& path) {
        const auto found = faults.find({method, path});
        if (found == faults.end() || found->second.empty()) {
            return std::nullopt;
        }
        if (found->second.front().after > 0) {
            --found->second.front().after;
            return std::nullopt;
        }
        Fault fault = found->second.front();
        found->second.erase(found->second.begin());
        return fault;
    }

    // How deep a JSON request body may nest; no client of ours comes near it.
    static constexpr int kMaxBodyDepth = 512;

    // Makes the entry for the record, which is also what the signature check and the handlers
    // read. The body is a parameter of its own because streamed uploads pass an empty one and fill
    // in the size later.
    RecordedRequest describe(const httplib::Request& request, const std::string& body) const {
        RecordedRequest recorded;
        recorded.method = request.method;
        recorded.target = request.target;
        const std::size_t question = request.target.find('?');
        // The path is decoded for lookups by tests and faults, while the target keeps the spelling
        // that was sent and signed. Without a "?" the substr() takes the whole target.
        recorded.path = decode(request.target.substr(0, question), false);
        if (question != std::string::npos) {
            recorded.query = parsePairs(std::string_view(request.target).substr(question + 1));
        }
        for (const auto& [name, value] : request.headers) {
            std::string lower = name;
            // Lower case gives tests one spelling to look up; a header sent twice keeps one value.
            std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
            recorded.headers[lower] = value;
        }
        recorded.bodyBytes = body.size();
        const std::string type = request.get_header_value("Content-Type");
        if (type.starts_with("application/json") && !body.empty()) {
            // Values nested past the bound are dropped while parsing (the parser does
            // not recurse; copying the tree would), and the request is refused.
            int deepest = 0;
            nlohmann::json parsed = nlohmann::json::parse(
                body,
                [&deepest](int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
                    deepest = std::max(deepest, depth);
                    return depth <= kMaxBodyDepth;
                },
                false);
            // Tested before the parsed value is used: a tree with its deep parts dropped must not
            // pass for the whole body. Plain bad JSON throws nothing and just leaves the entry's
            // JSON unset.
            if (deepest > kMaxBodyDepth) {
                recorded.tooDeep = true;
            } else if (!parsed.is_discarded()) {
                recorded.json = std::move(parsed);
            }
        } else if (type.starts_with("application/x-www-form-urlencoded")) {
            // A field sent twice keeps its last value.
            for (auto& [key, value] : parsePairs(body)) {
                recorded.form[key] = value;
            }
        }
        return recorded;
    }

    // The signer's e-mail when the request's signature checks out; else the reason.
    std::variant<std::string, std::string> verify(const httplib::Request& request, const RecordedRequest& recorded) {
        using Failure = std::variant<std::string, std::string>;
        // Both alternatives are strings, so the index tells them apart: 0 holds the e-mail
        // address, 1 the reason for refusing. The caller must hold the mutex, as tokens, skew and
        // nonces are read below.
        const auto fail = [](std::string why) { return Failure(std::in_place_index<1>, std::move(why)); };
        const std::optional<std::map<std::string, std::string>> oauth =
            parseAuthorization(request.get_header_value("Authorization"));
        if (!oauth) {
            return fail("no OAuth authorization");
        }
        // A missing parameter reads as empty text, so the checks below refuse it like a wrong one.
        const auto value = [&](const char* key) -> std::string {
            const auto found = oauth->find(key);
            return found == oauth->end() ? std::string() : found->second;
        };
        if (value("oauth_consumer_key") != kConsumerKey) {
            return fail("unknown consumer key");
        }
        if (value("oauth_signature_method") != "HMAC-SHA1" || value("oauth_version") != "1.0") {
            return fail("unsupported signature method or version");
        }
        const std::string timestamp = value("oauth_timestamp");
        if (timestamp.empty() || !std::all_of(timestamp.begin(), timestamp.end(), ::isdigit) ||
            value("oauth_nonce").empty()) {
            return fail("missing timestamp or nonce");
        }
        const auto token = tokens.find(value("oauth_token"));
        if (token == tokens.end()) {
            return fail("unknown token");
        }
        // Measured against the skewed clock in both directions: a window of 300 accepts stamps
        // from 300 seconds behind to 300 ahead. Without a window the stamp's age does not matter.
        if (timestampWindow && std::llabs(std::stoll(timestamp) - now()) > timestampWindow->count()) {
            return fail("timestamp outside the window");
        }

        // Rebuilds what the client signed. Names and values from the query and the header go into
        // one list, encoded before they are sorted.
        std::vector<std::pair<std::string, std::string>> parameters;
        for (const auto& [key, text] : recorded.query) {
            parameters.emplace_back(encode(key), encode(text));
        }
        for (const auto& [key, text] : *oauth) {
            // The signature cannot cover itself, and OAuth 1.0 leaves the realm out.
            if (key != "oauth_signature" && key != "realm") {
                parameters.emplace_back(encode(key), encode(text));
            }
        }
        // Ordered by name and then by value, on the encoded text as the standard asks. The order
        // can differ from that of the raw text: raw "é" sorts behind "z", but "%C3%A9" sorts
        // before it.
        std::sort(parameters.begin(), parameters.end());
        std::string normalized;
        for (const auto& [key, text] : parameters) {
            normalized += (normalized.empty() ? "" : "&") + key + "=" + text;
        }
        // The path as it was sent: decoding it and encoding it again could change its spelling and
        // break the signature.
        const std::string rawPath = request.target.substr(0, request.target.find('?'));
        // Always this host with the port the request came in on, so a client that signs
        // "localhost" does not match.
        const std::string baseURI = "http://127.0.0.1:" + std::to_string(request.local_port) + rawPath;
        // The joined parameters are encoded a second time here: "a=1&b=x%20y" goes in as
        // "a%3D1%26b%3Dx%2520y".
        const std::string baseString = request.method + "&" + encode(baseURI) + "&" + encode(normalized);
        // The key joins the consumer's secret and the secret given out with this token, so a token
        // used with another login's secret fails.
        const std::string key = encode(kConsumerSecret) + "&" + encode(token->second.first);
        const std::string expected = hmacSignature(key, baseString);
        const std::string given = value("oauth_signature");
        // CRYPTO_memcmp reads the same number of bytes from both sides, so the lengths must be
        // equal before it runs.
        if (expected.size() != given.size() || CRYPTO_memcmp(expected.data(), given.data(), given.size()) != 0) {
            return fail("signature mismatch");
        }
        // Comes after the signature check, so a refused request does not use up its nonce.
        // insert() reports false when this pair of timestamp and nonce was there already.
        if (nonceCheck && !nonces.insert(timestamp + ":" + value("oauth_nonce")).second) {
            return fail("nonce used before");
        }
        return Failure(std::in_place_index<0>, token->second.second);
    }

    // Holds the calling thread for the delay, or until stop() or a release ends it sooner. The
    // wait gives the mutex up, so other requests are served meanwhile.
    void waitOrStop(std::chrono::milliseconds delay) {
        std::unique_lock lock(mutex);
        // A count and not a flag: a release ends the waits that are under way, and a wait begun
        // later notes the new count and runs its full time.
        const std::uint64_t released = releases;
        stopped.wait_for(lock, delay, [&] { return stopping || releases != released; });
    }
    // As waitOrStop(), for an answer held since the release count was `released`: a
    // release that came after the request was recorded, and before this wait began,
    // counts too.
    void waitOrStopSince(std::chrono::milliseconds delay, std::uint64_t released) {
        std::unique_lock lock(mutex);
        stopped.wait_for(lock, delay, [&] { return stopping || releases != released; });
    }

    // Turns an outcome into the HTTP answer. It locks the mutex for the clock, so the caller must
    // have released it.
    void writeEnvelope(httplib::Response& response, const Outcome& outcome, bool chunked) {
        nlohmann::json envelope = {{"success", !outcome.error}};
        std::int64_t clock = 0;
        ClockPlacement placement = ClockPlacement::none;
        {
            const std::lock_guard lock(mutex);
            clock = now();
            placement = clockPlacement;
        }
        if (outcome.error) {
            nlohmann::json error = {{"code", outcome.error->code}, {"message", outcome.error->message}};
            if (!outcome.error->recovery.is_null()) {
                error["recovery"] = outcome.error->recovery;
            }
            if (outcome.error->extra.is_object()) {
                // Puts the further entries beside code and message; an entry with one of those
                // names would replace it.
                error.update(outcome.error->extra);
            }
            envelope["error"] = std::move(error);
            response.status =
                outcome.error->httpStatus != 0 ? outcome.error->httpStatus : statusForCode(outcome.error->code);
        } else {
            envelope["result"] = outcome.result;
            if (placement == ClockPlacement::result || placement == ClockPlacement::both) {
                // The clock joins the result's own entries, so the result must be a JSON object
                // here.
                envelope["result"]["server_clock"] = clock;
            }
            response.status = 200;
        }
        if (placement == ClockPlacement::topLevel || placement == ClockPlacement::both) {
            envelope["server_clock"] = clock;
        }
        response.set_header("Date", CloudStandIn::httpDate(clock));
        std::string body = envelope.dump();
        if (!chunked) {
            response.set_content(body, "application/json");
            return;
        }
        // Shared with the provider below, which httplib calls after this method has returned.
        auto text = std::make_shared<std::string>(std::move(body));
        response.set_chunked_content_provider("application/json", [text](std::size_t offset, httplib::DataSink& sink) {
            // Three pieces, so the client must put the answer back together.
            const std::size_t piece = std::max<std::size_t>(1, text->size() / 3);
            const std::size_t size = std::min(piece, text->size() - offset);
            // A failed write means the client is gone, and false ends the answer.
            if (size > 0 && !sink.write(text->data() + offset, size)) {
                return false;
            }
            if (offset + size >= text->size()) {
                // Tells httplib that the body is complete, so it can send the closing chunk.
                sink.done();
            }
            return true;
        });
    }

    void writeFault(httplib::Response& response, const Fault& fault) {
        // Reads the clock in a short lock of its own; the lock must be free again before
        // writeEnvelope() takes it below.
        const std::int64_t clock = [&] {
            const std::lock_guard lock(mutex);
            return now();
        }();
        response.set_header("Date", CloudStandIn::httpDate(clock));
        switch (fault.kind) {
        case Fault::Kind::errorEnvelope:
            writeEnvelope(response,
                          Outcome{nlohmann::json::object(),
                                  ErrorReply{fault.code, fault.message, fault.recovery, fault.httpStatus}},
                          false);
            return;
        // The given result travels in a normal success envelope, which lets a test send
        // well-formed answers with unexpected content.
        case Fault::Kind::successResult: writeEnvelope(response, Outcome{fault.result, std::nullopt}, false); return;
        case Fault::Kind::html502:
            response.status = 502;
            response.set_content("<html><body><h1>502 Bad Gateway</h1></body></html>", "text/html");
            return;
        case Fault::Kind::nonObjectJSON:
            response.status = 200;
            response.set_content("[1,2,3]", "application/json");
            return;
        case Fault::Kind::missingSuccess:
            response.status = 200;
            response.set_content(R"({"result":{}})", "application/json");
            return;
        case Fault::Kind::emptyBody:
            response.status = 200;
            response.set_content("", "application/json");
            return;
        case Fault::Kind::closeConnection:
            // The headers promise a body that never comes: the connection closes.
            response.status = 200;
            response.set_content_provider(64, "application/json",
                                          [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        case Fault::Kind::delay:
        case Fault::Kind::lateAnswer:
        case Fault::Kind::chunked:
        case Fault::Kind::truncatedJSON: return;  // handled by the normal answer
        }
    }

    // Everything a route does around its handler: recording, faults, signatures
    // and the envelope.
    void serve(const httplib::Request& request, httplib::Response& response, const std::string& body, bool signedRoute,
               const Handler& handler) {
        // The order of the steps below matters to tests: describe, take a fault, check the
        // signature, handle, record, then answer.
        RecordedRequest recorded = describe(request, body);
        if (recorded.tooDeep) {
            {
                const std::lock_guard lock(mutex);
                // Refused before a fault is taken, so the queued faults stay for later requests,
                // but recorded all the same.
                record.push_back(std::move(recorded));
            }
            Outcome refused = Outcome::failure(1, "The request body nests too deeply");
            refused.error->httpStatus = 400;
            writeEnvelope(response, refused, false);
            return;
        }
        std::optional<Fault> fault;
        {
            const std::lock_guard lock(mutex);
            // Taken before the signature is looked at, so a wrongly signed request uses up a fault
            // too.
            fault = takeFault(request.method, recorded.path);
        }
        if (fault && fault->kind == Fault::Kind::delay) {
            // A delayed request waits first and is handled and recorded afterwards. A late answer
            // is the other way round: handled and recorded at once, and held back at the end.
            waitOrStop(fault->delay);
        } else if (fault && fault->kind != Fault::Kind::chunked && fault->kind != Fault::Kind::truncatedJSON &&
                   fault->kind != Fault::Kind::lateAnswer) {
            {
                const std::lock_guard lock(mutex);
                // Recorded before the answer goes out, so a client that has its reply finds the
                // request there. The signature was not checked, so the entry has neither a user
                // nor a reason for refusing.
                record.push_back(std::move(recorded));
            }
            writeFault(response, *fault);
            return;
        }
        Outcome outcome;
        std::uint64_t releasedWhenRecorded = 0;
        {
            const std::lock_guard lock(mutex);
            // Signature check, handler and record share one hold of the lock. Handlers therefore
            // run one at a time and may use the state freely, but must not lock the mutex
            // themselves.
            bool allowed = true;
            if (signedRoute) {
                auto checked = verify(request, recorded);
                if (checked.index() == 1) {
                    // The client reads just "unauthorized"; the exact reason goes into the record,
                    // where a test can see it.
                    recorded.authFailure = std::get<1>(checked);
                    outcome = Outcome::failure(401, "unauthorized");
                    allowed = false;
                } else {
                    // The lookup finds the account because tokens are given out for existing users
                    // and users are not removed.
                    recorded.userID = users.at(std::get<0>(checked)).id;
                }
            }
            if (allowed) {
                outcome = handler(request, body, recorded);
            }
            // Added after the handler, which may still complete the entry, as receiveAsset() does
            // with the size of the file.
            record.push_back(recorded);
            // Read in the same hold of the lock that adds the entry, so a release by a test that
            // has seen the entry counts as a later one.
            releasedWhenRecorded = releases;
        }
        if (fault && fault->kind == Fault::Kind::lateAnswer) {
            // A test that saw the request may release it at once.
            waitOrStopSince(fault->delay, releasedWhenRecorded);
        }
        writeEnvelope(response, outcome, fault && fault->kind == Fault::Kind::chunked);
        if (fault && fault->kind == Fault::Kind::truncatedJSON) {
            // Cuts the finished text in half, so the JSON breaks off while the status stays that
            // of a normal answer.
            response.body.resize(response.body.size() / 2);
        }
    }

    // Searches by id, since the accounts are keyed by e-mail address; null for a request without a
    // user. Handlers of signed routes use the result unchecked, because serve() has set the id by
    // then.
    User* signer(const RecordedRequest& recorded) {
        for (auto& [email, user] : users) {
            if (recorded.userID && user.id == *recorded.userID) {
                return &user;
            }
        }
        return nullptr;
    }

    Outcome loggedIn(User& user) {
        // Each login adds a new pair and leaves the earlier ones in place, so several clients can
        // be signed in to one account at a time.
        const std::string token = randomToken(18);
        const std::string secret = randomToken(24);
        tokens[token] = {secret, user.email};
        return {{{"user", userJSON(user)}, {"access_token", {{"token", token}, {"secret", secret}}}}, std::nullopt};
    }

    void registerRoutes(httplib::Server& server);

    // Streams a request's body into `file`, counting and hashing it.
    static CloudSyncData::ReceivedFile receiveFile(const httplib::ContentReader& reader,
                                                   const std::filesystem::path& file);
    // Answers 200 with the `size` bytes of `file`, read as they go out, waiting
    // `perChunk` before each piece when given.
    void streamFile(httplib::Response& response, const std::filesystem::path& file, std::uint64_t size,
                    const std::string& type, std::optional<std::chrono::milliseconds> perChunk = std::nullopt);
    // Answers 200 announcing all of `bytes` but sends only the first half of them,
    // then closes the connection.
    static void cutOff(httplib::Response& response, std::string bytes, const std::string& type);
    // The upload routes: the body first, then faults, the signature and the store.
    void receiveAsset(const httplib::Request& request, httplib::Response& response,
                      const httplib::ContentReader& reader, const std::optional<std::string>& replaceID);
    // The small web pages the application links to, and the update feeds.
    void registerWebPages(httplib::Server& server);
    // The download route: raw bytes on success, a bare status otherwise.
    void serveDownload(const httplib::Request& request, httplib::Response& response, const std::string& assetID);
};

void CloudStandIn::Impl::registerWebPages(httplib::Server& server) {
    // These pages do not pass through serve(), so they check no signature, take no fault and add
    // nothing to the record.
    const std::weak_ptr<Impl> weak = weak_from_this();
    // Makes a handler for a fixed page. Title and text are moved into the handler, which outlives
    // this method, and go out without escaping.
    const auto page = [](std::string title, std::string text) {
        return
            [title = std::move(title), text = std::move(text)](const httplib::Request&, httplib::Response& response) {
                response.set_content("<!doctype html><html><head><title>" + title + "</title></head><body><h1>" +
                                         title + "</h1><p>" + text + "</p></body></html>",
                                     "text/html; charset=utf-8");
            };
    };
    server.Get("/password-reset/", page("Reset your password", "The stand-in service resets no passwords."));
    server.Get(kDemoAvatarPath, [](const httplib::Request&, httplib::Response& response) {
        response.set_content(demoAvatarBytes(), "image/png");
    });
    server.Get("/legal/", page("Terms of use", "The stand-in service is for trying Plimo on one machine."));
    // A kit's page, as Plimo opens it; with "?modal=release" (its "Create version"), a
    // form that releases the draft as the next numbered version.
    const char* const kitPage = R"(/space/([^/]+)/k/([^/]+))";
    const auto kitNamed = [weak](const httplib::Request& request, httplib::Response& response) -> std::string {
        // Gives the name of the kit in the address. When the kit is unknown or lies in another
        // space it writes the 404 page itself, and the callers look at the status to tell.
        const std::shared_ptr<Impl> self = weak.lock();
        const nlohmann::json kit = self ? self->sync.kitAsSeenBy(request.matches[2], 0) : nlohmann::json();
        const nlohmann::json space = kit.is_object() ? kit.value("space_id", nlohmann::json()) : nlohmann::json();
        // A space id may be text or a number; dump() turns the number 42 into "42", which can be
        // compared with the address.
        if ((space.is_string() ? space.get<std::string>() : space.dump()) != request.matches[1].str()) {
            response.status = 404;
            response.set_content(webPage("Not found", "<p>There is no such kit.</p>"), "text/html; charset=utf-8");
            return {};
        }
        return kit.value("name", "");
    };
    server.Get(kitPage, [kitNamed](const httplib::Request& request, httplib::Response& response) {
        const std::string name = kitNamed(request, response);
        if (response.status == 404) {
            return;
        }
        if (request.get_param_value("modal") != "release") {
            response.set_content(webPage(name, "<p><a href=\"?modal=release\">Create version</a></p>"),
                                 "text/html; charset=utf-8");
            return;
        }
        response.set_content(webPage("Create a version of " + name,
                                     "<p>The kit's draft becomes its next version, as it stands now.</p>"
                                     "<form method=\"post\"><p><label>Release notes<br>"
                                     "<textarea name=\"notes\" rows=\"4\" cols=\"40\"></textarea></label></p>"
                                     "<p><button type=\"submit\">Release</button></p></form>"),
                             "text/html; charset=utf-8");
    });
    server.Post(kitPage, [weak, kitNamed](const httplib::Request& request, httplib::Response& response) {
        const std::string name = kitNamed(request, response);
        const std::shared_ptr<Impl> self = weak.lock();
        if (response.status == 404 || !self) {
            return;
        }
        std::string notes;
        // Reads the posted form by hand; a missing field leaves the notes empty.
        for (const auto& [key, value] : parsePairs(request.body)) {
            if (key == "notes") {
                notes = value;
            }
        }
        const std::int64_t number = self->sync.releaseVersion(request.matches[2], notes);
        response.set_content(webPage("Version " + std::to_string(number) + " of " + name + " released",
                                     "<p>Plimo shows it at its next sync.</p>"),
                             "text/html; charset=utf-8");
    });
    for (const char* path : {"/appcast/", "/appcast/alpha", "/appcast/beta"}) {
        server.Get(path, [weak](const httplib::Request&, httplib::Response& response) {
            const std::shared_ptr<Impl> self = weak.lock();
            if (!self) {
                return;
            }
            std::int64_t build = 0;
            std::string version;
            {
                const std::lock_guard lock(self->mutex);
                if (self->feedText) {
                    // Sent exactly as the test gave it, so a feed can also be empty or broken.
                    response.set_content(*self->feedText, "application/rss+xml");
                    return;
                }
                // Copied under the lock, so the page is put together without holding up other
                // requests.
                build = self->feedBuild;
                version = self->feedVersion;
            }
            response.set_content(
                "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                "<channel><title>Plimo</title><item><title>Version " +
                    version + "</title><sparkle:version>" + std::to_string(build) +
                    "</sparkle:version><sparkle:shortVersionString>" + version +
                    "</sparkle:shortVersionString><link>https://plimoapp.com/download</link></item></channel></rss>\n",
                "application/rss+xml");
        });
    }
}

void CloudStandIn::Impl::registerRoutes(httplib::Server& server) {
    const std::weak_ptr<Impl> weak = weak_from_this();
    // Every handler reaches the state through a weak reference: the server's
    // threads may still run briefly while the stand-in goes away.
    const auto route = [weak](bool signedRoute, Handler handler) {
        // The strong reference lasts for the whole request, which is why the handlers passed in
        // may capture a plain "this". A request that comes after the state is gone gets no content
        // from here.
        return [weak, signedRoute, handler](const httplib::Request& request, httplib::Response& response) {
            if (const std::shared_ptr<Impl> self = weak.lock()) {
                self->serve(request, response, request.body, signedRoute, handler);
            }
        };
    };

    server.Get("/v4/app-info", route(false, [this](const httplib::Request&, const std::string&, RecordedRequest&) {
                   return Outcome{{{"minimum_osx_build", minimumBuild}}, std::nullopt};
               }));
    registerSyncRoutes(server, route, sync);
    registerKitRoutes(server, route, sync);
    registerWebPages(server);

    server.Get("/v4/resources/fonts/google-fonts",
               route(true, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                   Outcome outcome;
                   // Without a catalogue the result is an empty object that has no "fonts" at all.
                   if (!fontCatalogue) {
                       return outcome;
                   }
                   std::string query;
                   for (const auto& [key, value] : recorded.query) {
                       query = key == "query" ? lowerASCII(value) : query;
                   }
                   nlohmann::json fonts = *fontCatalogue;
                   // A catalogue that is not a list goes out as it stands, without filtering, so a
                   // test can send odd values.
                   if (fonts.is_array()) {
                       fonts = nlohmann::json::array();
                       for (const nlohmann::json& entry : *fontCatalogue) {
                           const nlohmann::json* family =
                               entry.is_object() && entry.contains("family") ? &entry.at("family") : nullptr;
                           // Keeps entries that have no family text, whatever was asked. Of the
                           // others it keeps those whose name contains the query: "sans" keeps
                           // "Open Sans" and drops "Lobster". An empty query is found in each name
                           // and drops nothing.
                           if (family == nullptr || !family->is_string() ||
                               lowerASCII(family->get<std::string>()).find(query) != std::string::npos) {
                               fonts.push_back(entry);
                           }
                       }
                   }
                   outcome.result["fonts"] = std::move(fonts);
                   return outcome;
               }));

    server.Post("/login/json/",
                route(false, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                    // Reading the field with [] turns a missing address into empty text, which is
                    // then looked up like any other.
                    const auto found = users.find(recorded.form["email"]);
                    if (found == users.end()) {
                        return Outcome::failure(5100, "No account exists for this email address");
                    }
                    if (found->second.password != recorded.form["password"]) {
                        return Outcome::failure(401, "The email or password is incorrect");
                    }
                    return loggedIn(found->second);
                }));

    server.Post(
        "/signup/json/", route(false, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
            std::map<std::string, std::string>& form = recorded.form;
            // The first check that fails decides the answer: missing fields, then an address in
            // use, then the length. A known address with a short password is thus told about the
            // address.
            if (form["email"].empty() || form["password"].empty()) {
                return Outcome::failure(103, "Email and password are required");
            }
            if (users.contains(form["email"])) {
                return Outcome::fieldFailure(5101, "email", "An account already exists for this email address");
            }
            if (form["password"].size() < minimumPasswordLength) {
                return Outcome::fieldFailure(
                    103, "password",
                    "Passwords need at least " + std::to_string(minimumPasswordLength) + " characters");
            }
            User user{.id = nextUserID++, .email = form["email"], .password = form["password"], .name = form["name"]};
            // Keeps the form's fields with the account for tests to read, leaving out the
            // password.
            for (const auto& [key, value] : form) {
                if (key != "password") {
                    user.signup[key] = value;
                }
            }
            // Copied first, because the account is moved from in the same call that needs its
            // address as the key.
            const std::string email = user.email;
            User& added = users.emplace(email, std::move(user)).first->second;
            if (demoForNewUsers) {
                // The full name is needed, since the class has a seedDemo() of its own that would
                // be found first. The address is built here because baseURL() would lock the mutex
                // this handler already runs under.
                plimo::test::seedDemo(sync, {.id = added.id, .email = added.email, .name = added.name},
                                      "http://127.0.0.1:" + std::to_string(listeners.front().port));
            }
            return loggedIn(added);
        }));

    server.Get("/v4/me", route(true, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                   User* user = signer(recorded);
                   // A disabled account still has a valid signature; it is refused here, and 5102
                   // goes out with status 403.
                   if (user->disabled) {
                       return Outcome::failure(5102, "This account has been disabled");
                   }
                   nlohmann::json result = {{"user", userJSON(*user)}};
                   // A notice of the user's own wins over the one for all; with neither, the
                   // answer has no such entry.
                   if (user->notifications) {
                       result["notifications"] = *user->notifications;
                   } else if (noticeForAll) {
                       result["notifications"] = *noticeForAll;
                   }
                   return Outcome{result, std::nullopt};
               }));

    server.Post("/v4/me", route(true, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                    User* user = signer(recorded);
                    // A body without this entry changes nothing and is answered with the account
                    // as it is.
                    if (recorded.json && recorded.json->contains("progress")) {
                        user->progress = (*recorded.json)["progress"];
                    }
                    return Outcome{{{"user", userJSON(*user)}}, std::nullopt};
                }));

    server.Post("/v4/analytics/people",
                route(true, [this](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                    if (!recorded.json || !recorded.json->contains("data")) {
                        return Outcome::failure(103, "Missing data");
                    }
                    // Replaces what was sent before, so analytics() shows the latest data alone.
                    analytics = (*recorded.json)["data"];
                    return Outcome{};
                }));

    server.Post("/v4/feedback",
                route(true, [this](const httplib::Request& request, const std::string& body, RecordedRequest&) {
                    const auto text = [&](const char* header) {
                        // A missing header counts as empty text; the marker stands for a header
                        // that does not decode.
                        return unbase64(request.get_header_value(header)).value_or("<not Base64>");
                    };
                    feedback.push_back({.subject = text("x-plimo-feedback-subject"),
                                        .message = text("x-plimo-feedback-message"),
                                        .appBuild = request.get_header_value("x-plimo-feedback-app-build"),
                                        .platform = request.get_header_value("x-plimo-feedback-platform"),
                                        .body = body});
                    if (feedbackObserver) {
                        feedbackObserver(feedback.back());
                    }
                    return Outcome{};
                }));

    // Test-only: stores a body of any size in a file (POST) and serves it back (GET),
    // streaming both ways so the server's memory stays flat too.
    server.Post("/test/blob", [weak](const httplib::Request& request, httplib::Response& response,
                                     const httplib::ContentReader& reader) {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self) {
            return;
        }
        // Received before the lock is taken, so a long upload does not hold up other requests.
        // There is one file, and a later blob overwrites it.
        const CloudSyncData::ReceivedFile received = receiveFile(reader, self->blobFolder / "blob");
        {
            const std::lock_guard lock(self->mutex);
            self->blobSize = received.size;
            self->blobSHA1 = received.sha1;
            // Described with an empty body, as the bytes went straight to the file; the next line
            // puts in the size that was counted.
            RecordedRequest recorded = self->describe(request, "");
            recorded.bodyBytes = received.size;
            self->record.push_back(std::move(recorded));
        }
        self->writeEnvelope(response, Outcome{{{"size", received.size}, {"sha1", received.sha1}}, std::nullopt}, false);
    });

    server.Get("/test/blob", [weak](const httplib::Request& request, httplib::Response& response) {
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self) {
            return;
        }
        std::uint64_t size = 0;
        {
            const std::lock_guard lock(self->mutex);
            size = self->blobSize;
            self->record.push_back(self->describe(request, ""));
        }
        self->streamFile(response, self->blobFolder / "blob", size, "application/octet-stream");
    });

    // Asset files: the body streams into a file of the stand-in's folder, so a large
    // upload costs the server no memory either.
    const auto upload = [weak](bool replace) {
        return [weak, replace](const httplib::Request& request, httplib::Response& response,
                               const httplib::ContentReader& reader) {
            if (const std::shared_ptr<Impl> self = weak.lock()) {
                // The pattern for new assets has no group, so the id is read from the address just
                // for a replacement.
                const std::optional<std::string> replaceID =
                    replace ? std::optional(decode(request.matches[1].str(), false)) : std::nullopt;
                self->receiveAsset(request, response, reader, replaceID);
            }
        };
    };
    server.Post("/v4/assets/", upload(false));
    // One route serves both forms of PUT "/v4/assets/<id>": a JSON body changes the
    // asset's description (a font replacement), any other body is its new file.
    server.Put(R"(/v4/assets/([^/]+))", [weak, file = upload(true)](const httplib::Request& request,
                                                                    httplib::Response& response,
                                                                    const httplib::ContentReader& reader) {
        // Decided by the content type before a byte of the body is read, since the reader can be
        // used once.
        if (!request.get_header_value("Content-Type").starts_with("application/json")) {
            file(request, response, reader);
            return;
        }
        const std::shared_ptr<Impl> self = weak.lock();
        if (!self) {
            return;
        }
        std::string body;
        // With a content reader the body is not in the request; it has to be collected here.
        // Returning true asks for the next piece.
        reader([&body](const char* data, std::size_t length) {
            body.append(data, length);
            return true;
        });
        const std::string assetID = decode(request.matches[1].str(), false);
        self->serve(request, response, body, true,
                    [&self, &assetID](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
                        if (!recorded.json) {
                            return Outcome::failure(103, "Expected the asset's description");
                        }
                        return self->sync.replaceAsset(assetID, *recorded.userID, *recorded.json);
                    });
    });
    server.Get(R"(/v4/assets/([^/]+)/download)", [weak](const httplib::Request& request, httplib::Response& response) {
        if (const std::shared_ptr<Impl> self = weak.lock()) {
            self->serveDownload(request, response, decode(request.matches[1].str(), false));
        }
    });
}

CloudSyncData::ReceivedFile CloudStandIn::Impl::receiveFile(const httplib::ContentReader& reader,
                                                            const std::filesystem::path& file) {
    // An existing file of that name is emptied first.
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    EVP_MD_CTX* digest = EVP_MD_CTX_new();
    EVP_DigestInit_ex(digest, EVP_sha1(), nullptr);
    CloudSyncData::ReceivedFile received{.path = file, .size = 0, .sha1 = {}};
    // Called once per piece: it writes the piece, feeds the hash and counts, so a file of any size
    // needs memory for one piece at a time.
    reader([&](const char* data, std::size_t length) {
        out.write(data, static_cast<std::streamsize>(length));
        EVP_DigestUpdate(digest, data, length);
        received.size += length;
        return true;
    });
    // Closed before the caller goes on, so that the bytes are written out when the file is stored
    // or read back.
    out.close();
    unsigned char sum[EVP_MAX_MD_SIZE];
    unsigned int sumLength = 0;
    EVP_DigestFinal_ex(digest, sum, &sumLength);
    EVP_MD_CTX_free(digest);
    char buffer[3];
    for (unsigned int i = 0; i < sumLength; ++i) {
        // Two digits per byte with a leading zero: the byte 10 gives "0a". The 20 bytes of the
        // hash become 40 characters.
        std::snprintf(buffer, sizeof buffer, "%02x", sum[i]);
        received.sha1 += buffer;
    }
    return received;
}

void CloudStandIn::Impl::streamFile(httplib::Response& response, const std::filesystem::path& file, std::uint64_t size,
                                    const std::string& type, std::optional<std::chrono::milliseconds> perChunk) {
    // Shared with the provider, which httplib calls piece by piece after this method has returned.
    auto in = std::make_shared<std::ifstream>(file, std::ios::binary);
    response.status = 200;
    const std::weak_ptr<Impl> weak = weak_from_this();
    response.set_content_provider(
        size, type, [in, weak, perChunk](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
            if (perChunk) {
                const std::shared_ptr<Impl> self = weak.lock();
                if (!self) {
                    return false;
                }
                // The pause comes before each piece; stop() or a release cuts it short, so a slow
                // download does not hold up the end of a test.
                self->waitOrStop(*perChunk);
            }
            // At most 64 KiB a call. The provider is called again with a higher offset until the
            // announced size has gone out.
            std::vector<char> buffer(std::min<std::size_t>(length, 1 << 16));
            // Goes to the offset each time, so the piece sent depends on what httplib asks for and
            // not on where the last read ended.
            in->seekg(static_cast<std::streamoff>(offset));
            in->read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            return sink.write(buffer.data(), static_cast<std::size_t>(in->gcount()));
        });
}

void CloudStandIn::Impl::cutOff(httplib::Response& response, std::string bytes, const std::string& type) {
    response.status = 200;
    const std::size_t size = bytes.size();
    auto held = std::make_shared<std::string>(std::move(bytes));
    response.set_content_provider(size, type, [held](std::size_t offset, std::size_t, httplib::DataSink& sink) {
        // Rounded down: of 101 bytes the first 50 are sent, and the call at offset 50 then refuses
        // the rest. The header has already announced 101, so the client can tell that the body is
        // short.
        const std::size_t half = held->size() / 2;
        if (offset >= half) {
            return false;  // the server then closes the connection mid-body
        }
        return sink.write(held->data() + offset, half - offset);
    });
}

void CloudStandIn::Impl::receiveAsset(const httplib::Request& request, httplib::Response& response,
                                      const httplib::ContentReader& reader,
                                      const std::optional<std::string>& replaceID) {
    std::filesystem::path file;
    {
        const std::lock_guard lock(mutex);
        // The counter gives each upload a file of its own, so uploads that run side by side do not
        // mix.
        file = blobFolder / ("upload-" + std::to_string(++uploadCounter));
    }
    // The body is read in full before anything is refused, and without the lock, so a slow upload
    // does not stop other requests.
    const CloudSyncData::ReceivedFile received = receiveFile(reader, file);
    serve(request, response, "", true, [&](const httplib::Request&, const std::string&, RecordedRequest& recorded) {
        // The handler runs just when no fault has answered and the signature is valid, so the size
        // is noted in those cases alone.
        recorded.bodyBytes = received.size;
        // A file of exactly the limit passes; one byte more is refused.
        if (uploadSizeLimit && received.size > *uploadSizeLimit) {
            Outcome refused = Outcome::failure(413, "The file is too big");
            refused.error->httpStatus = 413;
            return refused;
        }
        const std::optional<std::string> text = unbase64(request.get_header_value("x-plimo-asset-meta"));
        // Parsing without exceptions gives a value that is no object for bad JSON, and a missing
        // header decodes to empty text; both end in the error below.
        nlohmann::json meta = text ? nlohmann::json::parse(*text, nullptr, false) : nlohmann::json();
        if (!meta.is_object()) {
            return Outcome::failure(3300, "The asset's description is unreadable");
        }
        return sync.storeAssetFile(*recorded.userID, meta, replaceID, received, blobFolder / "assets");
    });
    std::error_code ignored;
    // Runs after the answer was prepared. A failure is ignored, since a file that was stored may
    // no longer be here.
    std::filesystem::remove(file, ignored);  // still there when the upload was refused
}

void CloudStandIn::Impl::serveDownload(const httplib::Request& request, httplib::Response& response,
                                       const std::string& assetID) {
    // Follows the steps of serve() without using it, because a download answers raw bytes and not
    // the envelope.
    RecordedRequest recorded = describe(request, "");
    std::optional<Fault> fault;
    std::optional<std::chrono::milliseconds> perChunk;
    {
        const std::lock_guard lock(mutex);
        fault = takeFault(request.method, recorded.path);
        // Read once at the start, so a change of the setting affects later downloads and not this
        // one.
        perChunk = slowDownloads;
    }
    if (fault && fault->kind == Fault::Kind::delay) {
        waitOrStop(fault->delay);
    } else if (fault) {
        {
            const std::lock_guard lock(mutex);
            record.push_back(std::move(recorded));
        }
        writeFault(response, *fault);  // takes the lock itself
        return;
    }
    CloudSyncData::AssetDownload download;
    {
        const std::lock_guard lock(mutex);
        auto checked = verify(request, recorded);
        if (checked.index() == 1) {
            recorded.authFailure = std::get<1>(checked);
            record.push_back(std::move(recorded));
            // Leads to the plain refusal below, once the lock is released.
            download.status = 401;
        } else {
            recorded.userID = users.at(std::get<0>(checked)).id;
            std::string token;
            for (const auto& [key, value] : recorded.query) {
                // The last "token" of the query counts; without one the catalogue gets an empty
                // text.
                token = key == "token" ? value : token;
            }
            // The catalogue decides about access and gives either bytes held in memory or the path
            // of a file.
            download = sync.assetDownload(assetID, *recorded.userID, token);
            record.push_back(std::move(recorded));
        }
    }
    if (download.status != 200) {
        response.status = download.status;
        response.set_content(download.status == 404 ? "Not found" : "Forbidden", "text/plain");
        return;
    }
    bool drop = false;
    {
        const std::lock_guard lock(mutex);
        // With a share of 0 no number is drawn, so ordinary downloads do not use up the fixed
        // sequence. Numbers lie from 0 up to but not including 1: at 0.25 a draw of 0.1 is dropped
        // and 0.3 is served, and a share of 1 drops each download.
        drop = droppedShare > 0 && std::uniform_real_distribution<double>(0, 1)(dropPicks) < droppedShare;
        dropped += drop ? 1 : 0;
    }
    if (drop) {
        std::string bytes = download.bytes;
        // A file has to be read into memory here, as cutOff() works on text it owns.
        if (download.path) {
            std::ifstream in(*download.path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        cutOff(response, std::move(bytes), download.contentType);
    } else if (download.path) {
        std::error_code ignored;
        streamFile(response, *download.path, std::filesystem::file_size(*download.path, ignored), download.contentType,
                   perChunk);
    } else {
        response.status = 200;
        response.set_content(download.bytes, download.contentType);
    }
}

std::string CloudStandIn::httpDate(std::int64_t seconds) {
    // Names of our own and not strftime(), whose day and month names depend on the locale while
    // HTTP dates are in English.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const auto time = static_cast<std::time_t>(seconds);
    std::tm parts{};
    gmtime_r(&time, &parts);
    char text[64];
    // tm_mon counts from 0 and tm_year from 1900. Second 0 gives "Thu, 01 Jan 1970 00:00:00 GMT".
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[parts.tm_wday], parts.tm_mday,
                  kMonths[parts.tm_mon], parts.tm_year + 1900, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return text;
}

// A status of 0 leaves the choice to statusForCode(). The code and message go out in the service's
// normal error envelope.
CloudStandIn::Fault CloudStandIn::errorEnvelope(int code, std::string message, nlohmann::json recovery,
                                                int httpStatus) {
    return {.kind = Fault::Kind::errorEnvelope,
            .code = code,
            .message = std::move(message),
            .recovery = std::move(recovery),
            .httpStatus = httpStatus};
}
CloudStandIn::Fault CloudStandIn::html502() { return {.kind = Fault::Kind::html502}; }
CloudStandIn::Fault CloudStandIn::nonObjectJSON() { return {.kind = Fault::Kind::nonObjectJSON}; }
CloudStandIn::Fault CloudStandIn::missingSuccess() { return {.kind = Fault::Kind::missingSuccess}; }
CloudStandIn::Fault CloudStandIn::emptyBody() { return {.kind = Fault::Kind::emptyBody}; }
CloudStandIn::Fault CloudStandIn::closeConnection() { return {.kind = Fault::Kind::closeConnection}; }
// Holds the request back before it is handled, so the record shows it after the wait.
CloudStandIn::Fault CloudStandIn::delayed(std::chrono::milliseconds delay) {
    return {.kind = Fault::Kind::delay, .delay = delay};
}

// Handles the request at once and holds just the answer back, for the delay or until
// releaseLateAnswers().
CloudStandIn::Fault CloudStandIn::lateAnswer(std::chrono::milliseconds delay) {
    return {.kind = Fault::Kind::lateAnswer, .delay = delay};
}
CloudStandIn::Fault CloudStandIn::chunked() { return {.kind = Fault::Kind::chunked}; }
CloudStandIn::Fault CloudStandIn::successResult(nlohmann::json result) {
    return {.kind = Fault::Kind::successResult, .result = std::move(result)};
}
CloudStandIn::Fault CloudStandIn::truncatedJSON() { return {.kind = Fault::Kind::truncatedJSON}; }

// Made as a shared pointer because registerRoutes() calls weak_from_this(), which gives an empty
// reference without one.
CloudStandIn::CloudStandIn() : impl_(std::make_shared<Impl>()) {}

// Ends the server threads first; they work with the state that is about to be released.
CloudStandIn::~CloudStandIn() { stop(); }

// Listens on the given port, or on a free one for 0, and returns the port in use. It throws when
// the port cannot be had. Calling it again adds a listener that shares the same accounts and
// record.
int CloudStandIn::start(int port) {
    Impl::Listener listener;
    listener.server = std::make_unique<httplib::Server>();
    httplib::Server& server = *listener.server;
    // httplib owns the pool it asks for. Idle keep-alive connections hold a pool
    // thread each (stop() ends them), hence the wide pool and the short idle time.
    server.new_task_queue = [clocks = impl_->clocks] { return new CountedPool(32, clocks); };
    // A high count, so that a long test is not cut off in the middle by the server closing a
    // connection it has used often.
    server.set_keep_alive_max_count(100000);
    server.set_keep_alive_timeout(1);
    // Small answers go out whole at once, not held back for the client's ACK.
    server.set_tcp_nodelay(true);
    // Before the server listens, so the first request already finds its route.
    impl_->registerRoutes(server);
    // A second stand-in on a served port must fail, not split the requests with it.
    server.set_socket_options(reuseAddressOnly);
    // Cleared first, so that an old error is not reported for this bind; when none is set, the
    // message below falls back to "address in use".
    errno = 0;
    const int bound =
        port == 0 ? server.bind_to_any_port("127.0.0.1") : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    if (bound <= 0) {
        throw std::system_error(errno != 0 ? errno : EADDRINUSE, std::generic_category(),
                                "the stand-in cannot listen on 127.0.0.1:" + std::to_string(port));
    }
    listener.port = bound;
    // The reference stays good when the Listener moves into the list, as the server itself stays
    // where it is.
    listener.thread = std::thread([&server, clocks = impl_->clocks] {
        // The accept thread's work counts towards serverCPUSeconds(), like that of the pool.
        clocks->addCurrentThread();
        server.listen_after_bind();
    });
    // stop() before the accept loop runs would not stop it; wait until it does.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);  // a loaded machine is slow
    while (!server.is_running() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    {
        const std::lock_guard lock(impl_->mutex);
        // Reset so that delays work again after an earlier stop().
        impl_->stopping = false;
        impl_->listeners.push_back(std::move(listener));
    }
    return bound;
}

// Wakes held answers, then ends and joins each server. A second call finds no listeners and does
// nothing more, so the destructor may follow an explicit stop().
void CloudStandIn::stop() {
    std::vector<Impl::Listener> listeners;
    {
        const std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
        // Taken out under the lock and stopped without it: the serving threads need the mutex to
        // finish, and joining them while holding it would never end.
        listeners.swap(impl_->listeners);
    }
    // Comes before the servers are stopped, since a pool thread in a long delay would hold up its
    // end.
    impl_->stopped.notify_all();
    // Must come before the threads end, as their clocks cannot be read afterwards.
    impl_->clocks->bank();
    for (Impl::Listener& listener : listeners) {
        stopServerAtOnce(*listener.server, listener.port);
        if (listener.thread.joinable()) {
            listener.thread.join();
        }
    }
}

// The port of the first listener, or 0 when none is running.
int CloudStandIn::port() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->listeners.empty() ? 0 : impl_->listeners.front().port;
}

double CloudStandIn::serverCPUSeconds() const { return impl_->clocks->seconds(); }

std::string CloudStandIn::baseURL() const { return "http://127.0.0.1:" + std::to_string(port()); }

std::int64_t CloudStandIn::addUser(const std::string& email, const std::string& password, const std::string& name) {
    const std::lock_guard lock(impl_->mutex);
    // Adding a known address replaces that account with a fresh one under a new id; tokens name
    // the address, so older tokens then belong to the new account.
    const std::int64_t id = impl_->nextUserID++;
    // An account made here stands for one in use: it has been through the onboarding.
    impl_->users[email] = User{.id = id, .email = email, .password = password, .name = name, .progress = "onboard_v1"};
    return id;
}

// Returns a copy, so later changes of the account do not show in it.
std::optional<CloudStandIn::User> CloudStandIn::user(const std::string& email) const {
    const std::lock_guard lock(impl_->mutex);
    const auto found = impl_->users.find(email);
    return found == impl_->users.end() ? std::nullopt : std::optional<User>(found->second);
}

void CloudStandIn::setUserDisabled(const std::string& email, bool disabled) {
    const std::lock_guard lock(impl_->mutex);
    // The account must exist: at() throws for an unknown address, here and in the two setters
    // below.
    impl_->users.at(email).disabled = disabled;
}

void CloudStandIn::setUserFeatures(const std::string& email, nlohmann::json features) {
    const std::lock_guard lock(impl_->mutex);
    impl_->users.at(email).features = std::move(features);
}

void CloudStandIn::setUserNotifications(const std::string& email, std::optional<std::string> notifications) {
    const std::lock_guard lock(impl_->mutex);
    // Passing none gives the user the notice for all again, if there is one.
    impl_->users.at(email).notifications = std::move(notifications);
}

void CloudStandIn::setNoticeForAllUsers(std::optional<std::string> notifications) {
    const std::lock_guard lock(impl_->mutex);
    impl_->noticeForAll = std::move(notifications);
}

void CloudStandIn::setFeedbackObserver(std::function<void(const FeedbackReport&)> observer) {
    const std::lock_guard lock(impl_->mutex);
    // Runs on a server thread with the mutex held, so it must be short and must not call this
    // class.
    impl_->feedbackObserver = std::move(observer);
}

void CloudStandIn::setClockSkew(std::chrono::seconds skew) {
    const std::lock_guard lock(impl_->mutex);
    // Applies from the next reading of the clock, and to requests already being served.
    impl_->skew = skew;
}

void CloudStandIn::setServerClockPlacement(ClockPlacement placement) {
    const std::lock_guard lock(impl_->mutex);
    impl_->clockPlacement = placement;
}

std::int64_t CloudStandIn::serverNow() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->now();
}

void CloudStandIn::setTimestampWindow(std::optional<std::chrono::seconds> window) {
    const std::lock_guard lock(impl_->mutex);
    // Passing none turns the check off.
    impl_->timestampWindow = window;
}

void CloudStandIn::setNonceReplayCheck(bool enabled) {
    const std::lock_guard lock(impl_->mutex);
    impl_->nonceCheck = enabled;
}

void CloudStandIn::setMinimumBuild(nlohmann::json minimumBuild) {
    const std::lock_guard lock(impl_->mutex);
    impl_->minimumBuild = std::move(minimumBuild);
}

void CloudStandIn::setFontCatalogue(std::optional<nlohmann::json> fonts) {
    const std::lock_guard lock(impl_->mutex);
    // Passing none makes the route leave out "fonts", while an empty list sends it empty.
    impl_->fontCatalogue = std::move(fonts);
}

CloudSyncData& CloudStandIn::data() { return impl_->sync; }

void CloudStandIn::setDemoForNewUsers(bool enabled) {
    const std::lock_guard lock(impl_->mutex);
    // Affects sign-ups from now on; accounts that exist, or that addUser() makes, get no demo
    // content from it.
    impl_->demoForNewUsers = enabled;
}

void CloudStandIn::setMinimumPasswordLength(std::size_t length) {
    const std::lock_guard lock(impl_->mutex);
    // Counted in bytes, and checked at sign-up alone.
    impl_->minimumPasswordLength = length;
}

void CloudStandIn::setFeedText(std::optional<std::string> text) {
    const std::lock_guard lock(impl_->mutex);
    impl_->feedText = std::move(text);
}

void CloudStandIn::setFeedVersion(std::int64_t build, std::string version) {
    const std::lock_guard lock(impl_->mutex);
    impl_->feedBuild = build;
    impl_->feedVersion = std::move(version);
}

// Works without holding the lock, since user() and baseURL() each take it. Start the server first:
// the address goes into the demo content, and before that its port is 0.
DemoContent CloudStandIn::seedDemo(const std::string& email) {
    const std::optional<User> found = user(email);
    if (!found) {
        throw std::invalid_argument("no stand-in user " + email);
    }
    return plimo::test::seedDemo(impl_->sync, {.id = found->id, .email = found->email, .name = found->name}, baseURL());
}

void CloudStandIn::injectFault(const std::string& method, const std::string& path, Fault fault, int times) {
    const std::lock_guard lock(impl_->mutex);
    // The path must be the decoded one without a query, as takeFault() compares it with the
    // recorded path.
    std::vector<Fault>& queued = impl_->faults[{method, path}];
    for (int i = 0; i < times; ++i) {
        // Each copy counts its own "after": with after = 1 and times = 2 the requests go pass,
        // fault, pass, fault.
        queued.push_back(fault);
    }
}

void CloudStandIn::releaseLateAnswers() {
    {
        const std::lock_guard lock(impl_->mutex);
        // Raised under the lock, so a thread about to wait either sees the new count or is already
        // waiting when the notice comes. It ends delays and the pauses of slow downloads as well.
        ++impl_->releases;
    }
    impl_->stopped.notify_all();
}

void CloudStandIn::clearFaults() {
    const std::lock_guard lock(impl_->mutex);
    impl_->faults.clear();
}

std::vector<CloudStandIn::RecordedRequest> CloudStandIn::requests() const {
    const std::lock_guard lock(impl_->mutex);
    // A copy, so a test can go through it while further requests come in.
    return impl_->record;
}

std::vector<CloudStandIn::RecordedRequest> CloudStandIn::requests(const std::string& method,
                                                                  const std::string& path) const {
    std::vector<RecordedRequest> matching;
    // Works on the copy that requests() returns, so moving entries out leaves the record whole.
    for (RecordedRequest& request : requests()) {
        if (request.method == method && request.path == path) {
            matching.push_back(std::move(request));
        }
    }
    return matching;
}

void CloudStandIn::clearRecord() {
    const std::lock_guard lock(impl_->mutex);
    // Empties the record of requests; feedback, analytics and queued faults stay.
    impl_->record.clear();
}

std::vector<CloudStandIn::FeedbackReport> CloudStandIn::feedbackReports() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->feedback;
}

nlohmann::json CloudStandIn::analytics() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->analytics;
}

void CloudStandIn::setUploadSizeLimit(std::optional<std::uint64_t> bytes) {
    const std::lock_guard lock(impl_->mutex);
    impl_->uploadSizeLimit = bytes;
}

void CloudStandIn::setSlowDownloads(std::optional<std::chrono::milliseconds> perChunk) {
    const std::lock_guard lock(impl_->mutex);
    impl_->slowDownloads = perChunk;
}

void CloudStandIn::setDroppedDownloads(double share) {
    const std::lock_guard lock(impl_->mutex);
    impl_->droppedShare = share;
}

int CloudStandIn::droppedDownloads() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->dropped;
}

std::uint64_t CloudStandIn::blobSize() const {
    const std::lock_guard lock(impl_->mutex);
    return impl_->blobSize;
}

std::string CloudStandIn::blobSHA1() const {
    const std::lock_guard lock(impl_->mutex);
    // Lower-case hex of the latest blob, empty before the first.
    return impl_->blobSHA1;
}

}  // namespace plimo::test
