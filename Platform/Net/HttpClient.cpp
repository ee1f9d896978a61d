#include "Platform/Net/HttpClient.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <set>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>
#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <curl/curl.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "Platform/Text/AsciiCase.hpp"
#include "Platform/Threading/Mutex.hpp"

namespace plimo {
namespace {

void initialiseCurlOnce() {
    static const bool initialised = [] {
        if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
            fatal("libcurl cannot be initialised");
        }
        return true;
    }();
    (void)initialised;
}

TransportError::Kind kindOf(CURLcode code, long osErrno) {
    switch (code) {
    case CURLE_COULDNT_CONNECT:
        return osErrno == ENETUNREACH || osErrno == ENETDOWN ? TransportError::Kind::notConnected
                                                             : TransportError::Kind::cannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY: return TransportError::Kind::cannotFindHost;
    case CURLE_OPERATION_TIMEDOUT: return TransportError::Kind::timedOut;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE: return TransportError::Kind::connectionLost;
    case CURLE_READ_ERROR:
    case CURLE_WRITE_ERROR: return TransportError::Kind::fileError;
    case CURLE_ABORTED_BY_CALLBACK: return TransportError::Kind::cancelled;
    default: return TransportError::Kind::other;
    }
}

// The receive buffer of a transfer whose answer goes to a file.
constexpr long kDownloadBufferBytes = 128 * 1024;

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n')) {
        text.remove_suffix(1);
    }
    return text;
}

// One transfer, owned by the transfer thread from the moment it is added.
struct Transfer {
    HttpClient::TransferID id = 0;
    HttpRequest request;
    HttpClient::Completion completion;
    HttpClient::ProgressHandler progress;

    CURL* easy = nullptr;
    // The header lines, each ended by a NUL, and the list nodes curl reads them
    // through: two allocations per transfer rather than two per line, as
    // curl_slist_append would make. Rebuilt only when the transfer starts again.
    std::string headerLines;
    std::vector<curl_slist> headerNodes;
    char errorText[CURL_ERROR_SIZE] = {};
    std::FILE* upload = nullptr;
    int downloadDescriptor = -1;
    bool fileFailed = false;
    int fileError = 0;  // errno of the failed read or write, once fileFailed
    bool bodyTooLarge = false;
    int redirectsFollowed = 0;
    std::string firstScheme;  // of the address first asked for

    // Only the options every transfer sets again were set on `easy` (a GET into
    // memory without progress reports), so the handle can serve the next transfer
    // without a reset.
    bool plain = true;

    HttpResponse response;
    // The counts curl last gave, and those last handed to the progress handler when
    // (reports wait for kProgressInterval to pass since then or since the start).
    HttpClient::Progress lastProgress;
    HttpClient::Progress reportedProgress;
    std::chrono::steady_clock::time_point reportedAt;
    std::shared_ptr<DispatchQueue> delivery;

    ~Transfer() {
        if (easy != nullptr) {
            curl_easy_cleanup(easy);
        }
        closeFiles();
    }

    void closeFiles() {
        if (upload != nullptr) {
            std::fclose(std::exchange(upload, nullptr));
        }
        if (downloadDescriptor >= 0) {
            ::close(std::exchange(downloadDescriptor, -1));
        }
    }

    // Back to a new transfer's state, keeping the header buffers' memory.
    // Requires: ended (its handle recycled, its files closed).
    void clear() {
        id = 0;
        request = HttpRequest{};
        completion = nullptr;
        progress = nullptr;
        headerLines.clear();
        headerNodes.clear();
        errorText[0] = '\0';
        fileFailed = false;
        fileError = 0;
        bodyTooLarge = false;
        redirectsFollowed = 0;
        firstScheme.clear();
        plain = true;
        response = HttpResponse{};
        lastProgress = {};
        reportedProgress = {};
        reportedAt = {};
        delivery.reset();
    }
};

// Ended transfers kept for the next sends. A transfer is larger than the
// allocator's per-thread cache takes, so making one for every request and freeing
// it on the transfer thread cost more than the rest of the hand-over; one handed
// back on the queue that ran its completion (usually the sender's) is taken again
// by the next send. One for the process, never destroyed, so a completion that runs
// after its client has gone still has it. Any thread.
class TransferPool {
public:
    static TransferPool& shared() {
        static NoDestructor<TransferPool> pool;
        return pool.get();
    }

    std::unique_ptr<Transfer> take() {
        {
            const MutexLock lock(mutex_);
            if (!spare_.empty()) {
                std::unique_ptr<Transfer> transfer = std::move(spare_.back());
                spare_.pop_back();
                return transfer;
            }
        }
        return std::make_unique<Transfer>();
    }

    // Requires: `transfer` has ended and its completion has run.
    void giveBack(std::unique_ptr<Transfer> transfer) {
        transfer->clear();  // its request and handlers go on this thread, outside the lock
        const MutexLock lock(mutex_);
        // Past the bound, more than usually run at once: freed with the parameter,
        // after the lock.
        if (spare_.size() < kMaxSpare) {
            spare_.push_back(std::move(transfer));
        }
    }

private:
    static constexpr std::size_t kMaxSpare = 16;

    Mutex mutex_;
    std::vector<std::unique_ptr<Transfer>> spare_ PLIMO_GUARDED_BY(mutex_);
};

std::size_t writeBody(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t bytes = size * count;
    if (transfer->downloadDescriptor < 0) {
        if (bytes > transfer->request.maxBodyBytes -
                        std::min(transfer->request.maxBodyBytes, transfer->response.body->size())) {
            transfer->bodyTooLarge = true;
            return 0;  // curl then ends the transfer with a write error
        }
        transfer->response.body->append(data, bytes);
        return bytes;
    }
    std::size_t written = 0;
    while (written < bytes) {
        const ssize_t result = ::write(transfer->downloadDescriptor, data + written, bytes - written);
        if (result < 0) {
            if (errno == EINTR) {
                continue;
            }
            transfer->fileFailed = true;
            transfer->fileError = errno;
            return 0;  // curl then ends the transfer with a write error
        }
        written += static_cast<std::size_t>(result);
    }
    return bytes;
}

std::size_t readBody(char* buffer, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::size_t read = std::fread(buffer, 1, size * count, transfer->upload);
    if (read == 0 && std::ferror(transfer->upload)) {
        transfer->fileFailed = true;
        transfer->fileError = errno;
        return CURL_READFUNC_ABORT;
    }
    return read;
}

constexpr std::size_t kUsualHeaderCount = 12;

std::size_t readHeader(char* data, std::size_t size, std::size_t count, void* context) {
    auto* transfer = static_cast<Transfer*>(context);
    const std::string_view line(data, size * count);
    if (line.starts_with("HTTP/")) {
        transfer->response.headers.clear();  // a new answer, e.g. after "100 Continue"
        // Room for a usual answer's headers at once, rather than growing by doubling.
        transfer->response.headers.reserve(kUsualHeaderCount);
    } else if (const std::size_t colon = line.find(':'); colon != std::string_view::npos) {
        // Made in place: no strings made first and moved in.
        transfer->response.headers.emplace_back(std::piecewise_construct,
                                                std::forward_as_tuple(trimmed(line.substr(0, colon))),
                                                std::forward_as_tuple(trimmed(line.substr(colon + 1))));
    }
    return size * count;
}

int reportProgress(void* context, curl_off_t downloadTotal, curl_off_t downloaded, curl_off_t uploadTotal,
                   curl_off_t uploaded) {
    auto* transfer = static_cast<Transfer*>(context);
    HttpClient::Progress progress{.bytesSent = uploaded,
                                  .bytesExpectedToSend = uploadTotal > 0 ? uploadTotal : -1,
                                  .bytesReceived = downloaded,
                                  .bytesExpectedToReceive = downloadTotal > 0 ? downloadTotal : -1};
    transfer->lastProgress = progress;
    if (progress == transfer->reportedProgress) {
        return 0;
    }
    // Each report is a hop to the delivery queue: a steady trickle for a long
    // transfer, and for a short one only the last counts, handed over with its
    // completion.
    const auto now = std::chrono::steady_clock::now();
    if (now - transfer->reportedAt < HttpClient::kProgressInterval) {
        return 0;
    }
    transfer->reportedProgress = progress;
    transfer->reportedAt = now;
    transfer->delivery->async([handler = transfer->progress, progress] { handler(progress); });
    return 0;
}

// Lays the request's header lines out in `transfer` and links its list nodes to
// them; the list stays valid while the transfer owns it.
void layOutCurlHeaderList(Transfer& transfer) {
    // No "Expect: 100-continue" round trip before bodies.
    constexpr std::string_view kNoExpect = "Expect:";
    const HttpHeaders& headers = transfer.request.headers;
    std::size_t bytes = kNoExpect.size() + 1;
    for (const auto& [name, value] : headers) {
        bytes += name.size() + 2 + value.size() + 1;
    }
    std::string& lines = transfer.headerLines;
    std::vector<curl_slist>& nodes = transfer.headerNodes;
    lines.clear();
    lines.reserve(bytes);  // the nodes point into it, so it must not move once filled
    nodes.assign(headers.size() + 1, curl_slist{});
    for (std::size_t i = 0; i <= headers.size(); ++i) {
        nodes[i].data = lines.data() + lines.size();
        nodes[i].next = i < headers.size() ? &nodes[i + 1] : nullptr;
        if (i == headers.size()) {
            lines.append(kNoExpect);
        } else {
            // curl drops a header written "Name:" with nothing after it; "Name;" sends it empty.
            const auto& [name, value] = headers[i];
            lines.append(name).append(value.empty() ? ";" : ": ").append(value);
        }
        lines.push_back('\0');
    }
}

}  // namespace

struct HttpClient::Impl {
    explicit Impl(std::shared_ptr<DispatchQueue> queue) : delivery(std::move(queue)) {
        initialiseCurlOnce();
        multi = curl_multi_init();
        if (multi == nullptr) {
            fatal("libcurl cannot make a multi handle");
        }
        thread = std::thread([this] { run(); });
    }

    ~Impl() {
        {
            const MutexLock lock(mutex);
            stopping = true;
        }
        curl_multi_wakeup(multi);
        thread.join();
        for (const IdleHandle& idle : idleHandles) {
            curl_easy_cleanup(idle.easy);
        }
        curl_multi_cleanup(multi);
    }

    void wake() { curl_multi_wakeup(multi); }

    void run();
    void start(std::unique_ptr<Transfer> transfer);
    bool configure(Transfer& transfer);
    void finish(std::unique_ptr<Transfer> transfer, std::optional<TransportError> error);
    void finishFromCurl(CURL* easy, CURLcode code);
    // Starts the next hop of a redirect the request may follow; false when the
    // answer stands as it is.
    bool followRedirect(std::unique_ptr<Transfer>& transfer);
    void recycle(Transfer& transfer);
    // The scheme (lower case) of `url` when it may be sent: https, or plain http to
    // this machine; null otherwise. A client sends to one service over and over, so
    // the origin last let through is kept, and an address under it is read only for
    // what the rest of it could change.
    const std::string* sendableScheme(std::string_view url);

    const std::shared_ptr<DispatchQueue> delivery;
    CURLM* multi = nullptr;
    std::atomic<TransferID> nextID{1};
    std::atomic<std::size_t> unfinished{0};  // sent and not through finish() yet
    std::thread thread;

    Mutex mutex;
    std::vector<std::unique_ptr<Transfer>> pending PLIMO_GUARDED_BY(mutex);
    std::vector<TransferID> cancellations PLIMO_GUARDED_BY(mutex);
    // Ids reserved and not sent yet, and those of them cancelled before their send.
    std::set<TransferID> reserved PLIMO_GUARDED_BY(mutex);
    std::set<TransferID> cancelledBeforeSend PLIMO_GUARDED_BY(mutex);
    bool cancelEverything PLIMO_GUARDED_BY(mutex) = false;
    bool stopping PLIMO_GUARDED_BY(mutex) = false;

    // Owned and touched by the transfer thread only.
    std::map<TransferID, std::unique_ptr<Transfer>> active;
    // Handles of ended transfers, kept for the next ones: making a handle afresh for
    // every request costs more than the request itself on loopback. A handle whose
    // transfer set only the options that every transfer sets again is reused as it
    // is; any other is reset first.
    struct IdleHandle {
        CURL* easy;
        bool plain;
    };
    std::vector<IdleHandle> idleHandles;
    // "scheme://authority" of the last address let through, as written, and its
    // scheme in lower case.
    std::string lastOrigin;
    std::string lastScheme;
    CURL* takeHandle();
    static constexpr std::size_t kMaxIdleHandles = 16;
};

void HttpClient::Impl::run() {
    pthread_setname_np(pthread_self(), "HttpClient");
    // Kept from one round to the next and swapped with the shared lists, so that
    // neither side allocates a list for every transfer.
    std::vector<std::unique_ptr<Transfer>> added;
    std::vector<TransferID> cancelled;
    while (true) {
        added.clear();
        cancelled.clear();
        bool stop = false;
        bool all = false;
        {
            const MutexLock lock(mutex);
            added.swap(pending);
            cancelled.swap(cancellations);
            stop = stopping;
            all = std::exchange(cancelEverything, false);
        }
        if (all) {
            for (const auto& [id, transfer] : active) {
                cancelled.push_back(id);
            }
        }
        for (std::unique_ptr<Transfer>& transfer : added) {
            if (all || std::find(cancelled.begin(), cancelled.end(), transfer->id) != cancelled.end() || stop) {
                finish(std::move(transfer), TransportError{TransportError::Kind::cancelled, 0, "cancelled"});
            } else {
                start(std::move(transfer));
            }
        }
        for (const TransferID id : cancelled) {
            const auto found = active.find(id);
            if (found != active.end()) {
                std::unique_ptr<Transfer> transfer = std::move(found->second);
                active.erase(found);
                curl_multi_remove_handle(multi, transfer->easy);
                finish(std::move(transfer), TransportError{TransportError::Kind::cancelled, 0, "cancelled"});
            }
        }
        if (stop) {
            while (!active.empty()) {
                std::unique_ptr<Transfer> transfer = std::move(active.begin()->second);
                active.erase(active.begin());
                curl_multi_remove_handle(multi, transfer->easy);
                finish(std::move(transfer), TransportError{TransportError::Kind::cancelled, 0, "cancelled"});
            }
            return;
        }

        int running = 0;
        curl_multi_perform(multi, &running);
        int remaining = 0;
        while (CURLMsg* message = curl_multi_info_read(multi, &remaining)) {
            if (message->msg == CURLMSG_DONE) {
                finishFromCurl(message->easy_handle, message->data.result);
            }
        }
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
}

const std::string* HttpClient::Impl::sendableScheme(std::string_view url) {
    // Under the last origin, the authority ends where it did (at a "/", a "?" or the
    // end), so the address reads as the last one did unless the rest holds what no
    // address may hold: a forbidden character or a fragment.
    if (!lastOrigin.empty() && url.starts_with(lastOrigin)) {
        const std::string_view rest = url.substr(lastOrigin.size());
        if ((rest.empty() || rest.front() == '/' || rest.front() == '?') && rest.find('#') == std::string_view::npos &&
            !hasForbiddenURLCharacter(rest)) {
            return &lastScheme;
        }
    }
    // Read as views: only the scheme and host matter.
    const std::optional<URLComponents::View> parsed = URLComponents::parseView(url);
    if (!parsed) {
        return nullptr;
    }
    std::string scheme = asciiLowercased(parsed->scheme);
    if (scheme != "https" && !isLoopbackHost(asciiLowercased(parsed->host))) {
        return nullptr;
    }
    // Up to where the path or query begins.
    const auto authorityEnd = std::find_if(url.begin() + static_cast<std::ptrdiff_t>(url.find("://") + 3), url.end(),
                                           [](char c) { return c == '/' || c == '?'; });
    lastOrigin.assign(url.begin(), authorityEnd);
    lastScheme = std::move(scheme);
    return &lastScheme;
}

void HttpClient::Impl::start(std::unique_ptr<Transfer> transfer) {
    const std::string* scheme = sendableScheme(transfer->request.url);
    if (scheme == nullptr) {
        const bool readable = URLComponents::parseView(transfer->request.url).has_value();
        finish(std::move(transfer), readable
                                        ? TransportError{TransportError::Kind::insecureAddress, 0,
                                                         "plain HTTP is only allowed to this machine; use https"}
                                        : TransportError{TransportError::Kind::other, 0, "not an http(s) address"});
        return;
    }
    if (transfer->firstScheme.empty()) {
        transfer->firstScheme = *scheme;
    }
    if (!configure(*transfer)) {
        const int error = errno;
        finish(std::move(transfer),
               TransportError{TransportError::Kind::fileError, 0, "cannot open the transfer's file", error});
        return;
    }
    if (curl_multi_add_handle(multi, transfer->easy) != CURLM_OK) {
        finish(std::move(transfer), TransportError{TransportError::Kind::other, 0, "libcurl refused the transfer"});
        return;
    }
    const TransferID id = transfer->id;
    active.emplace(id, std::move(transfer));
}

bool HttpClient::Impl::configure(Transfer& transfer) {
    const HttpRequest& request = transfer.request;
    if (request.downloadFolder) {
        std::string pattern =
            (*request.downloadFolder / ("download-" + std::to_string(::getpid()) + "-XXXXXX")).string();
        transfer.downloadDescriptor = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (transfer.downloadDescriptor < 0) {
            return false;
        }
        transfer.response.downloadedFile = pattern;
    } else {
        transfer.response.body.emplace();
    }
    std::int64_t uploadSize = 0;
    if (request.bodyFile) {
        transfer.upload = std::fopen(request.bodyFile->c_str(), "rbe");
        std::error_code sizeError;
        uploadSize = static_cast<std::int64_t>(std::filesystem::file_size(*request.bodyFile, sizeError));
        if (transfer.upload == nullptr || sizeError) {
            return false;
        }
    }

    CURL* easy = takeHandle();
    if (easy == nullptr) {
        return false;
    }
    transfer.easy = easy;
    // Every transfer sets these, so a handle reused without a reset never carries
    // another transfer's address, buffers or time-out.
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer.errorText);
    // An idle time-out, not a total one: a large transfer that keeps moving is fine.
    const auto timeoutMs = std::max<long>(1, static_cast<long>(request.timeout.count()));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, timeoutMs);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, std::max<long>(1, (timeoutMs + 999) / 1000));
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    if (request.downloadFolder) {
        // Larger reads than curl's 16 KB for an answer written to a file: a file of a
        // few hundred kilobytes then takes a few reads and writes, not dozens. Only
        // the transfers running at once hold one.
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kDownloadBufferBytes);
    }
    if (transfer.progress) {
        transfer.reportedAt = std::chrono::steady_clock::now();
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &transfer);
    }

    layOutCurlHeaderList(transfer);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerNodes.data());

    const std::string& method = request.method;
    if (request.bodyFile) {
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(easy, CURLOPT_READFUNCTION, readBody);
        curl_easy_setopt(easy, CURLOPT_READDATA, &transfer);
        curl_easy_setopt(easy, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(uploadSize));
        if (method != "PUT") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else if (method == "GET" && request.body.empty()) {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (method == "HEAD") {
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (!request.body.empty() || method == "POST") {
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
        if (method != "POST") {
            curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
        }
    } else {
        transfer.plain = false;
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method.c_str());
    }
    return true;
}

CURL* HttpClient::Impl::takeHandle() {
    CURL* easy = nullptr;
    if (!idleHandles.empty()) {
        const IdleHandle idle = idleHandles.back();
        idleHandles.pop_back();
        if (idle.plain) {
            return idle.easy;
        }
        easy = idle.easy;
        curl_easy_reset(easy);
    } else {
        easy = curl_easy_init();
        if (easy == nullptr) {
            return nullptr;
        }
    }
    // The options that no transfer changes.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, readHeader);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, writeBody);
    return easy;
}

void HttpClient::Impl::finishFromCurl(CURL* easy, CURLcode code) {
    Transfer* raw = nullptr;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, &raw);
    const auto found = active.find(raw->id);
    std::unique_ptr<Transfer> transfer = std::move(found->second);
    active.erase(found);
    curl_multi_remove_handle(multi, easy);

    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &transfer->response.status);
    if (code == CURLE_OK && followRedirect(transfer)) {
        return;
    }
    if (code == CURLE_OK) {
        finish(std::move(transfer), std::nullopt);
        return;
    }
    long osErrno = 0;
    curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osErrno);
    TransportError error{kindOf(code, osErrno), static_cast<int>(code),
                         transfer->errorText[0] != '\0' ? transfer->errorText : curl_easy_strerror(code)};
    if (transfer->fileFailed) {
        error.kind = TransportError::Kind::fileError;
        error.systemError = transfer->fileError;
    }
    if (transfer->bodyTooLarge) {
        error =
            TransportError{TransportError::Kind::answerTooLarge, static_cast<int>(code),
                           "The answer is larger than " + std::to_string(transfer->request.maxBodyBytes) + " bytes"};
    }
    finish(std::move(transfer), std::move(error));
}

bool HttpClient::Impl::followRedirect(std::unique_ptr<Transfer>& transfer) {
    const long status = transfer->response.status;
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || transfer->request.method != "GET" || transfer->request.bodyFile ||
        transfer->redirectsFollowed >= transfer->request.maxRedirects) {
        return false;
    }
    char* next = nullptr;
    curl_easy_getinfo(transfer->easy, CURLINFO_REDIRECT_URL, &next);
    const std::optional<URLComponents> target = next != nullptr ? URLComponents::parse(next) : std::nullopt;
    if (!target || target->scheme != transfer->firstScheme || !target->isSecureOrLoopback()) {
        return false;
    }
    transfer->request.url = next;  // copied before the handle that owns `next` is reused
    recycle(*transfer);
    ++transfer->redirectsFollowed;
    if (transfer->downloadDescriptor >= 0) {
        ::close(std::exchange(transfer->downloadDescriptor, -1));
    }
    if (transfer->response.downloadedFile) {
        std::error_code ignored;
        std::filesystem::remove(*transfer->response.downloadedFile, ignored);
    }
    transfer->response = HttpResponse{};
    transfer->lastProgress = {};
    transfer->reportedProgress = {};
    transfer->errorText[0] = '\0';
    start(std::move(transfer));
    return true;
}

void HttpClient::Impl::recycle(Transfer& transfer) {
    if (transfer.easy == nullptr) {
        return;
    }
    if (idleHandles.size() < kMaxIdleHandles) {
        // Nothing may write into the transfer's buffer once it is gone.
        curl_easy_setopt(transfer.easy, CURLOPT_ERRORBUFFER, nullptr);
        idleHandles.push_back({std::exchange(transfer.easy, nullptr), transfer.plain});
    } else {
        curl_easy_cleanup(std::exchange(transfer.easy, nullptr));
    }
}

void HttpClient::Impl::finish(std::unique_ptr<Transfer> transfer, std::optional<TransportError> error) {
    recycle(*transfer);
    transfer->closeFiles();
    HttpResponse& response = transfer->response;
    response.url = std::move(transfer->request.url);
    response.requestBody = std::move(transfer->request.body);
    if (error) {
        response.body.reset();  // a failed transfer has no answer to read
        response.error = std::move(error);
    }
    // The whole transfer goes over, so the hop copies nothing, and goes back to the
    // pool from there: the request's headers were made on the sender's thread,
    // usually the one the answer goes to, and freed there their memory returns to
    // that thread's allocator cache, where the next request takes it again. Held by
    // a plain pointer, the block is small enough to need no allocation of its own; a
    // queue runs every block it takes, and this one cannot be closing while we hold
    // it, so the block always runs and gives the transfer back.
    unfinished.fetch_sub(1, std::memory_order_release);
    const std::shared_ptr<DispatchQueue> queue = std::move(transfer->delivery);
    queue->async([handedOver = transfer.release()] {
        Transfer& ended = *handedOver;
        // The counts not reported yet go with the completion, in the same hop.
        if (ended.progress && !ended.response.error && ended.lastProgress != ended.reportedProgress) {
            ended.progress(ended.lastProgress);
        }
        const std::optional<std::filesystem::path> downloaded = ended.response.downloadedFile;
        ended.completion(std::move(ended.response));
        if (downloaded) {
            std::error_code ignored;  // already moved away by the completion, or left for us
            std::filesystem::remove(*downloaded, ignored);
        }
        TransferPool::shared().giveBack(std::unique_ptr<Transfer>(handedOver));
    });
}

HttpClient& HttpClient::shared() {
    static HttpClient client;
    return client;
}

HttpClient::HttpClient(std::shared_ptr<DispatchQueue> delivery)
    : impl_(std::make_unique<Impl>(delivery ? std::move(delivery) : DispatchQueue::make("HttpClientDelivery"))) {}

HttpClient::~HttpClient() = default;

HttpClient::TransferID HttpClient::send(HttpRequest request, Completion completion, ProgressHandler progress,
                                        std::shared_ptr<DispatchQueue> deliverOn) {
    const TransferID id = impl_->nextID.fetch_add(1);
    send(id, std::move(request), std::move(completion), std::move(progress), std::move(deliverOn));
    return id;
}

HttpClient::TransferID HttpClient::reserveTransferID() {
    const TransferID id = impl_->nextID.fetch_add(1);
    const MutexLock lock(impl_->mutex);
    impl_->reserved.insert(id);
    return id;
}

void HttpClient::send(TransferID id, HttpRequest request, Completion completion, ProgressHandler progress,
                      std::shared_ptr<DispatchQueue> deliverOn) {
    if (deliverOn && deliverOn->kind() != DispatchQueue::Kind::serial) {
        // Progress must reach the caller before the completion, one at a time.
        fatal("HttpClient delivers only on a serial queue, not on " + deliverOn->label());
    }
    std::unique_ptr<Transfer> transfer = TransferPool::shared().take();
    transfer->id = id;
    transfer->request = std::move(request);
    transfer->completion = std::move(completion);
    transfer->progress = std::move(progress);
    transfer->delivery = deliverOn ? std::move(deliverOn) : impl_->delivery;
    impl_->unfinished.fetch_add(1, std::memory_order_relaxed);
    {
        const MutexLock lock(impl_->mutex);
        impl_->reserved.erase(id);
        if (impl_->cancelledBeforeSend.erase(id) > 0) {
            impl_->cancellations.push_back(id);
        }
        impl_->pending.push_back(std::move(transfer));
    }
    impl_->wake();
}

void HttpClient::cancel(TransferID id) {
    {
        const MutexLock lock(impl_->mutex);
        if (impl_->reserved.erase(id) > 0) {
            impl_->cancelledBeforeSend.insert(id);
            return;
        }
        impl_->cancellations.push_back(id);
    }
    impl_->wake();
}

std::size_t HttpClient::unfinishedTransfers() const { return impl_->unfinished.load(std::memory_order_acquire); }

void HttpClient::cancelAll() {
    {
        const MutexLock lock(impl_->mutex);
        impl_->cancelEverything = true;
        for (const TransferID id : impl_->reserved) {
            impl_->cancelledBeforeSend.insert(id);
        }
        impl_->reserved.clear();
    }
    impl_->wake();
}

}  // namespace plimo
