// Loads pictures by web address for the views, through a memory level (decoded
// pictures within a byte budget) and a disk level (the downloaded bytes, under a
// budget of their own, least recently used out first), both one VQCache.
//
// One fetch runs per cache key: requests for an address that is being fetched
// join it and get the same result, in the order they came. At most five fetches
// run at once, memory hits included, so every result arrives asynchronously on
// the GUI thread after its fetch's turn. Addresses must be https (plain http only
// to this machine) with a host; anything else completes with `unknown` without
// any I/O. Only 2xx answers count, and only they reach the disk; redirects are
// followed up to five times within the same scheme; bodies past 10 MB and
// pictures past 8,192 pixels a side are refused; only PNG, JPEG, GIF and WebP are
// decoded, on worker threads.
//
// The bookkeeping (fetches in flight, joins, deliveries) lives on the GUI thread;
// loadImage() must be called there. Notices go to the debug log.
#pragma once

#include <QObject>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

#include "PlimoApp/PUIKit/ImageLoading.hpp"

namespace plimo {
class HttpClient;
}

namespace plimo::app {

class VQImageStore : public ImageLoading {
public:
    struct Settings {
        std::filesystem::path diskFolder;
        std::size_t memoryBudget = std::size_t{64} << 20;  // bytes of decoded pixels
        std::size_t diskBudget = std::size_t{200} << 20;
        std::size_t maxConcurrentFetches = 5;
        std::size_t maxBodyBytes = std::size_t{10} << 20;
        int maxRedirects = 5;
        int maxPixelsPerSide = 8192;
        std::chrono::milliseconds timeout{30'000};
        HttpClient* http = nullptr;  // none: the shared client
    };

    // The application's store, over the folder "imageCache" of the user's cache
    // folder ($XDG_CACHE_HOME/com.plimoapp.Plimo).
    static VQImageStore& shared();
    static std::filesystem::path defaultDiskFolder();

    explicit VQImageStore(Settings settings);
    // Fetches still running finish without delivering.
    ~VQImageStore() override;
    VQImageStore(const VQImageStore&) = delete;
    VQImageStore& operator=(const VQImageStore&) = delete;

    void loadImage(const QString& url, Progress progress, Completion completion) override;

    // The name of an address's entry: the MD5 digest of its UTF-8 text, each byte
    // in decimal, joined; then "." and the path's extension when that is 1 to 10
    // ASCII letters or digits. "abc" gives 14418015260210791762141506312540225127114.
    static QString cacheKey(const QString& url);
    // True for https addresses with a host, and http ones to this machine.
    static bool isFetchable(const QString& url);
    // The picture in `bytes` when it is PNG, JPEG, GIF or WebP of at most
    // `maxPixelsPerSide` pixels a side; a null image otherwise. Any thread.
    static QImage decode(std::span<const std::uint8_t> bytes, int maxPixelsPerSide);

    // Fetches that have not delivered yet (for tests).
    std::size_t fetchesInFlight() const;

private:
    struct State;
    class Fetch;
    std::shared_ptr<State> state_;
};

}  // namespace plimo::app
