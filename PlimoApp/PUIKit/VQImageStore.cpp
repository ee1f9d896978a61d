/*
 * Loads pictures by address, trying memory, then disk, then the network, and hands each result to
 * its callers on the main queue. loadImage() groups requests by cache key, so callers that ask
 * during a fetch join it instead of starting another. The fetch runs on the operation queue, a
 * downloaded answer is decoded on a queue of its own, and finish() sends the outcome to
 * State::deliver(). Store and fetches share the State: fetches use its cache from their own
 * threads, while the waiting lists and the alive flag belong to the GUI thread.
 */
#include "PlimoApp/PUIKit/VQImageStore.hpp"

#include <QBuffer>
#include <QImageReader>
#include <QRegularExpression>
#include <QUrl>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include "Platform/Crypto/Digest.hpp"
#include "Platform/Diagnostics/NoDestructor.hpp"
#include "Platform/Dispatch/DispatchQueue.hpp"
#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/URLComponents.hpp"
#include "Platform/Operations/OperationQueue.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Sync/AsyncOperation.hpp"
#include "PlimoCore/Utilities/VQCache.hpp"

namespace plimo::app {
namespace {

// Room for the largest picture allowed (8,192 pixels a side at 4 bytes a pixel).
constexpr int kAllocationLimitMegabytes = 256;

// The cost is that of the decoded pixels, not of the file: 1,000 by 500 at 4 bytes a pixel counts
// as 2,000,000 bytes.
std::size_t costOf(const QImage& image) { return static_cast<std::size_t>(image.sizeInBytes()); }

// Decoding runs here rather than on the HTTP client's delivery queue, which every
// transfer shares. Process-wide and never destroyed: the last holder of a store's
// state may well be a block running on it.
DispatchQueue& decodingQueue() {
    static NoDestructor<std::shared_ptr<DispatchQueue>> queue(
        DispatchQueue::make("VQImageStoreDecoding", DispatchQueue::Kind::concurrent));
    return **queue;
}

// The pictures of a team's spaces and kits are the user's alone: a folder of ours
// that group or others may enter (an earlier version made them so) loses that.
void keepPrivate(const std::filesystem::path& folder) {
    struct stat status {};
    // lstat does not follow links, so a link in the folder's place is left alone, as is another
    // user's folder. Mode 0755 has 055 set for group and others and becomes 0700; a folder at 0700
    // is not touched.
    if (::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & 077) != 0) {
        ::chmod(folder.c_str(), status.st_mode & 0700);
    }
}

}  // namespace

// Shared by the store and its fetches, so a fetch that outlives the store still
// has its cache and queues; the GUI-side bookkeeping is reached only while the
// store lives.
struct VQImageStore::State {
    // The parameter is moved from at once, so everything after it reads this->settings. That needs
    // `settings` declared before `cache` and `fetches`, as members are built in the order of their
    // declaration.
    explicit State(Settings settings)
        : settings(std::move(settings)),
          cache(this->settings.diskFolder, this->settings.memoryBudget),
          fetches("VQImageStore", this->settings.maxConcurrentFetches) {
        cache.setDiskBudget(this->settings.diskBudget);
        keepPrivate(this->settings.diskFolder);  // the cache made it, when it was missing
    }

    HttpClient& http() const { return settings.http != nullptr ? *settings.http : HttpClient::shared(); }

    const Settings settings;
    VQCache cache;
    OperationQueue fetches;

    // GUI thread only, from here on.
    struct Waiting {
        std::vector<Completion> completions;
        std::vector<Progress> progress;
    };
    // By cache key. An entry lasts from the first request until its result is delivered, and its
    // presence is what makes later callers join.
    std::map<QString, Waiting> inProgress;
    bool alive = true;

    void deliver(const QString& key, const ImageResult& result) {
        const auto found = inProgress.find(key);
        if (!alive || found == inProgress.end()) {
            return;
        }
        // Taken out first: a completion that asks again starts a new fetch.
        const Waiting waiting = std::move(found->second);
        inProgress.erase(found);
        for (const Completion& completion : waiting.completions) {
            completion(result);
        }
    }

    void reportProgress(const QString& key, float fraction) {
        const auto found = inProgress.find(key);
        if (!alive || found == inProgress.end()) {
            return;
        }
        // A copy, because a listener may ask for the same picture and lengthen the list, or
        // destroy the store and clear the map, while the loop runs.
        const std::vector<Progress> listeners = found->second.progress;
        for (const Progress& progress : listeners) {
            progress(fraction);
        }
    }
};

// One fetch on the operation queue: memory, then disk, then the network.
class VQImageStore::Fetch final : public AsyncOperation {
public:
    Fetch(std::shared_ptr<State> state, QString url, QString key)
        : state_(std::move(state)), url_(std::move(url)), key_(std::move(key)) {}

    // When a download is needed, the operation stays executing after this returns; it ends in
    // finish(), which every path reaches.
    void start() override {
        setExecuting(true);
        if (isCancelled()) {  // the store went away before this fetch's turn
            finish(ImageResult::failure({FetchError::Kind::unknown, "cancelled"}));
            return;
        }
        const std::string key = key_.toStdString();
        if (const std::optional<VQCache::Object> held = state_->cache.memoryObject(key)) {
            // This form of any_cast gives null for an object of another type instead of throwing,
            // and the fetch then goes on to the disk.
            if (const auto* image = std::any_cast<QImage>(&*held)) {
                finish(ImageResult::success(*image));
                return;
            }
        }
        // The disk holds the bytes as downloaded, so they are decoded again and the picture is put
        // in memory for the next request. Bytes that do not decode lead to a new download.
        if (const std::optional<VQCache::Bytes> bytes = state_->cache.data(key)) {
            const QImage image = decode(*bytes, state_->settings.maxPixelsPerSide);
            if (!image.isNull()) {
                state_->cache.setMemoryObject(image, key, costOf(image));
                finish(ImageResult::success(image));
                return;
            }
        }
        download();
    }

private:
    void download() {
        HttpRequest request;
        request.url = url_.toStdString();
        request.maxRedirects = state_->settings.maxRedirects;
        request.maxBodyBytes = state_->settings.maxBodyBytes;
        request.timeout = state_->settings.timeout;
        // Held by the response handler, so the fetch lives until its answer has been dealt with.
        // The progress handler needs only the key and a weak link to the state.
        auto self = std::static_pointer_cast<Fetch>(shared_from_this());
        auto progress = [weak = std::weak_ptr<State>(state_), key = key_](const HttpClient::Progress& progress) {
            // Without an expected size there is no fraction to report, so listeners hear nothing.
            // Otherwise 25,000 of 100,000 bytes is reported as 0.25.
            if (progress.bytesExpectedToReceive <= 0) {
                return;
            }
            const float fraction =
                static_cast<float>(progress.bytesReceived) / static_cast<float>(progress.bytesExpectedToReceive);
            DispatchQueue::main().async([weak, key, fraction] {
                if (const std::shared_ptr<State> state = weak.lock()) {
                    state->reportProgress(key, fraction);
                }
            });
        };
        state_->http().send(
            std::move(request),
            [self](HttpResponse response) {
                decodingQueue().async(
                    [self, response = std::move(response)]() mutable { self->received(std::move(response)); });
            },
            progress);
    }

    void received(HttpResponse response) {
        if (response.error) {
            log::debug("VQImageStore: transfer failed - " + response.error->message);
            const FetchError::Kind kind =
                response.error->isConnectionFailure() ? FetchError::Kind::connectionFailure : FetchError::Kind::unknown;
            finish(ImageResult::failure({kind, response.error->message}));
            return;
        }
        if (response.status < 200 || response.status > 299) {
            // An error answer may carry a picture (a placeholder); it must not stick.
            log::debug("VQImageStore: answer with status " + std::to_string(response.status));
            finish(ImageResult::failure({FetchError::Kind::unknown, "status " + std::to_string(response.status)}));
            return;
        }
        const std::string& body = *response.body;
        const auto* data = reinterpret_cast<const std::uint8_t*>(body.data());
        // Decoded before anything is stored, so an answer that is no picture reaches neither
        // memory nor disk.
        const QImage image = decode({data, body.size()}, state_->settings.maxPixelsPerSide);
        if (image.isNull()) {
            log::debug("VQImageStore: Unable to parse image from data");
            finish(ImageResult::failure({FetchError::Kind::unknown, "not a picture"}));
            return;
        }
        const std::string key = key_.toStdString();
        state_->cache.setMemoryObject(image, key, costOf(image));
        try {
            state_->cache.setData(std::span<const std::uint8_t>(data, body.size()), key);
        } catch (const std::exception&) {
            // The picture is delivered all the same; the next start downloads it again.
            log::debug("VQImageStore: could not keep the picture on disk");
        }
        finish(ImageResult::success(image));
    }

    // Called once on each path, from whichever thread the fetch is on. The waiting callers are
    // touched only in the block on the main queue, which does nothing once the state is gone.
    void finish(ImageResult result) {
        setFinished();
        DispatchQueue::main().async([weak = std::weak_ptr<State>(state_), key = key_, result = std::move(result)] {
            if (const std::shared_ptr<State> state = weak.lock()) {
                state->deliver(key, result);
            }
        });
    }

    std::shared_ptr<State> state_;
    QString url_;
    QString key_;
};

VQImageStore& VQImageStore::shared() {
    static NoDestructor<VQImageStore> store([] {
        // Done here because the State looks after its own picture folder only, not the parent.
        keepPrivate(defaultDiskFolder().parent_path());  // the application's own cache folder
        return Settings{.diskFolder = defaultDiskFolder()};
    }());
    return *store;
}

std::filesystem::path VQImageStore::defaultDiskFolder() {
    std::filesystem::path base;
    // A relative or empty XDG_CACHE_HOME is passed over. With HOME at /home/user the result is
    // /home/user/.cache/com.plimoapp.Plimo/imageCache; without HOME the temporary folder serves as
    // the base.
    if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && cache[0] == '/') {
        base = cache;
    } else if (const char* home = std::getenv("HOME"); home != nullptr) {
        base = std::filesystem::path(home) / ".cache";
    } else {
        base = std::filesystem::temp_directory_path();
    }
    return base / "com.plimoapp.Plimo" / "imageCache";
}

VQImageStore::VQImageStore(Settings settings) : state_(std::make_shared<State>(std::move(settings))) {}

VQImageStore::~VQImageStore() {
    // Callers still waiting are not called: the flag and the emptied map make a later deliver()
    // return at once. A fetch holds the state itself, so one already under way can still use the
    // cache.
    state_->alive = false;
    state_->inProgress.clear();
    state_->fetches.cancelAllOperations();
}

// For the GUI thread only, since the waiting lists have no lock. The completion is called from the
// main queue later, for a refused address too.
void VQImageStore::loadImage(const QString& url, Progress progress, Completion completion) {
    if (!isFetchable(url)) {
        log::debug("VQImageStore: refused an address that is not https with a host");
        DispatchQueue::main().async([completion = std::move(completion)] {
            completion(ImageResult::failure({FetchError::Kind::unknown, "not a fetchable address"}));
        });
        return;
    }
    const QString key = cacheKey(url);
    // `fresh` is true only if the key had no entry. Three calls for one address before its result
    // arrives make one fetch with three completions.
    const auto [entry, fresh] = state_->inProgress.try_emplace(key);
    entry->second.completions.push_back(std::move(completion));
    if (progress) {
        entry->second.progress.push_back(std::move(progress));
    }
    if (fresh) {
        state_->fetches.addOperation(std::make_shared<Fetch>(state_, url, key));
    }
}

QString VQImageStore::cacheKey(const QString& url) {
    const std::string digest = md5(url.toStdString());
    QString key;
    // Each byte is written in decimal without padding, so bytes 1, 35 and 255 give 135255. With a
    // different scheme, pictures already on disk would no longer be found.
    for (const char byte : digest) {
        key += QString::number(static_cast<unsigned char>(byte));
    }
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid()) {
        // The query is not part of the path, so a last segment photo.PNG followed by ?x=1 still
        // gives the extension PNG, with its case kept.
        const QString name = parsed.path().section(QLatin1Char('/'), -1);
        const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot >= 0) {
            const QString extension = name.mid(dot + 1).trimmed();
            static const QRegularExpression allowed(QStringLiteral("^[A-Za-z0-9]{1,10}$"));
            // Letters and digits only, ten at most, so no slash or other special character from
            // the address gets into the key; otherwise the key goes without an extension.
            if (allowed.match(extension).hasMatch()) {
                key += QLatin1Char('.') + extension;
            }
        }
    }
    return key;
}

bool VQImageStore::isFetchable(const QString& url) {
    // Strict parsing refuses a malformed address instead of repairing it. Plain http passes only
    // for a host that isLoopbackHost() accepts.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        return false;
    }
    const QString scheme = parsed.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && isLoopbackHost(parsed.host().toStdString()));
}

QImage VQImageStore::decode(std::span<const std::uint8_t> bytes, int maxPixelsPerSide) {
    // fromRawData does not copy, so the bytes must stay in place until the read is done; the
    // returned picture has pixels of its own.
    QByteArray data =
        QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(kAllocationLimitMegabytes);
    // With only a buffer to go by, the reader tells the format from the bytes themselves; no file
    // name or content type has a say.
    const QByteArray format = reader.format().toLower();
    if (format != "png" && format != "jpeg" && format != "jpg" && format != "gif" && format != "webp") {
        return {};  // never vector or document formats from the network
    }
    // Asked before any pixels are decoded, so an oversized picture is turned down early, as is one
    // whose size the reader cannot tell. With a limit of 4,096, a side of 4,096 passes and 4,097
    // does not.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() > maxPixelsPerSide || size.height() > maxPixelsPerSide) {
        return {};
    }
    // Gives the first frame of an animated picture, and a null image when decoding fails, which
    // both callers test for.
    return reader.read();
}

// Counts the keys whose result is still to be delivered, including fetches waiting for their turn,
// and not the callers.
std::size_t VQImageStore::fetchesInFlight() const { return state_->inProgress.size(); }

}  // namespace plimo::app
