/*
 * Runs the image store against a real HTTP server on the loopback address and a temporary folder,
 * then checks the results, the number of requests and the files on disk. The server listens on its
 * own thread and answers from a pool, so what its handlers share is atomic or guarded by a mutex.
 * Results reach the tests through the Qt event loop, which is why they are awaited by running that
 * loop and not by blocking. Since the server counts its requests, a test can tell an answer from
 * the memory or disk cache from a fresh download.
 */
#include <QBuffer>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include <gtest/gtest.h>
#include <httplib.h>

#include "Platform/Net/HttpClient.hpp"
#include "Platform/Net/ListenSocket.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"
#include "tests/support/ClosedPort.hpp"
#include "tests/support/TempDir.hpp"
#include "tests/support/cloud/ServerStop.hpp"

namespace plimo::app {
namespace {

namespace fs = std::filesystem;

// The buffer writes straight into the byte array, so the array holds the whole file once save
// returns.
std::string encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toStdString();
}

std::string pngOf(int width, int height, QColor colour = Qt::red) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return encoded(image, "PNG");
}

// A server on 127.0.0.1 that counts requests and can hold them until released.
class ImageServer {
public:
    ImageServer() {
        // A held request occupies its thread until released. With 16 threads for the 7 held
        // requests of the test below, any limit seen comes from the store and not from this pool.
        server_.new_task_queue = [] { return new httplib::ThreadPool(16); };
        server_.set_keep_alive_max_count(1);  // no idle connection holds up stop()
        // The name is ignored: each one gives the same 4 x 3 picture, so tests can make up
        // distinct URLs freely.
        server_.Get(R"(/img/(\w+)\.png)", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content(pngOf(4, 3), "image/png");
        });
        server_.Get("/noext", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content(pngOf(2, 2), "image/png");
        });
        server_.Get(R"(/held/(\d+)\.png)", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            {
                std::unique_lock lock(mutex_);
                ++running_;
                maxRunning_ = std::max(maxRunning_, running_);
                changed_.notify_all();
                // Waiting gives up the mutex, so other requests can come in and be counted. Once
                // released, later requests pass straight through.
                changed_.wait(lock, [this] { return released_; });
                --running_;
            }
            response.set_content(pngOf(2, 2), "image/png");
        });
        server_.Get("/missing.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.status = 404;
            // The body is a valid picture, so only the status can be the reason to refuse it.
            response.set_content(pngOf(2, 2, Qt::gray), "image/png");
        });
        server_.Get("/page.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content("<html>not found</html>", "text/html");
        });
        server_.Get("/huge.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            // Over the cap in width only, and tiny in bytes, so the size limit on downloads can't
            // be what refuses it.
            response.set_content(pngOf(9000, 1), "image/png");
        });
        server_.Get("/big.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            // 11 << 20 is 11,534,336 bytes, past 10 MB whether that is counted in thousands or in
            // 1024s.
            response.set_content(std::string(std::size_t{11} << 20, 'x'), "image/png");
        });
        server_.Get("/drawing.svg", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            response.set_content(R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)", "image/svg+xml");
        });
        // /hop/n takes n + 1 redirects to reach the picture: /hop/4 passes 3, 2, 1 and 0 and then
        // /img/end.png, which makes five, while /hop/5 makes six.
        server_.Get(R"(/hop/(\d+)\.png)", [this](const httplib::Request& request, httplib::Response& response) {
            ++requests_;
            const int left = std::stoi(request.matches[1]);
            response.set_redirect(left == 0 ? "/img/end.png" : "/hop/" + std::to_string(left - 1) + ".png");
        });
        server_.Get("/toHttps.png", [this](const httplib::Request&, httplib::Response& response) {
            ++requests_;
            // The port is read when the request arrives, by which time it has been set below.
            response.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/img/a.png");
        });
        server_.set_socket_options(reuseAddressOnly);
        // Binding comes before the thread starts, so the port is known and url() works as soon as
        // the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    ~ImageServer() {
        // Held handlers must be let go first: one still waiting would keep the server from winding
        // down, and the join would never return.
        release();
        test::stopServerAtOnce(server_, port_);
        thread_.join();
    }

    QString url(const std::string& path) const {
        return QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + path);
    }
    int requests() const { return requests_.load(); }
    void release() {
        std::lock_guard lock(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    // Blocks the calling thread without running its event loop, and gives up after 10 s, so that a
    // missing request fails the test instead of hanging it.
    bool waitForRunning(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return running_ >= count; });
    }
    int maxRunning() {
        std::lock_guard lock(mutex_);
        return maxRunning_;
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::atomic<int> requests_{0};
    std::mutex mutex_;
    // Serves both the held handlers, waiting for release, and the test, waiting for arrivals.
    // Hence notify_all, and a condition checked on each wake.
    std::condition_variable changed_;
    // Held requests that have arrived and not yet been let go. This, the maximum and the released
    // flag are touched only under the mutex.
    int running_ = 0;
    int maxRunning_ = 0;
    bool released_ = false;
};

class ImageStoreTest : public ::testing::Test {
protected:
    // Names the same folder on each call, so two stores made in one test share their disk cache.
    VQImageStore::Settings settings() const { return {.diskFolder = folder_.path() / "imageCache"}; }

    // Loads `url` and waits on the event loop for its result.
    ImageResult load(VQImageStore& store, const QString& url) {
        std::optional<ImageResult> result;
        store.loadImage(url, {}, [&](const ImageResult& r) { result = r; });
        EXPECT_FALSE(result.has_value());  // never at once
        EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 20000));
        // After a timeout this returns a failure, so the caller's own checks fail without reading
        // an empty optional.
        return result.value_or(ImageResult::failure({}));
    }

    std::size_t filesOnDisk() const {
        std::error_code ignored;
        // The folder may not exist yet, which counts as no files. Otherwise the entries are
        // counted up to a default-made iterator, which marks the end.
        if (!fs::exists(folder_.path() / "imageCache", ignored)) {
            return 0;
        }
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(folder_.path() / "imageCache"), {}));
    }

    // Outlives the test body, as does the server, so a store local to a test is gone before its
    // folder and its server are.
    test::TempDir folder_;
    ImageServer server_;
};

TEST(VQImageStoreKey, KeyTable) {
    // Pins the exact key. It is also the file name on disk, so another way of making keys would no
    // longer find pictures stored earlier.
    EXPECT_EQ(VQImageStore::cacheKey("abc"), "14418015260210791762141506312540225127114");
    const QString digits = VQImageStore::cacheKey("https://a.example/x/avatar");
    EXPECT_TRUE(QRegularExpression("^[0-9]{16,48}$").match(digits).hasMatch()) << digits.toStdString();
    struct Case {
        const char* url;
        const char* extension;  // "" for none
    };
    // The extension keeps its case and comes from the last part of the path, so neither a query
    // nor a dot in a folder name counts. An encoded slash, a lone dot or an ending of 11 letters
    // gives none.
    const Case cases[] = {
        {"https://a.example/p/Avatar.PNG", ".PNG"},
        {"https://a.example/p/a.png?size=2", ".png"},
        {"https://a.example/p/a", ""},
        {"https://a.example/p.d/a", ""},
        {"https://a.example/p/a.tar%2F..%2Fx", ""},
        {"https://a.example/p/a.abcdefghijk", ""},
        {"https://a.example/p/a.jpe%20", ".jpe"},  // trimmed
        {"https://a.example/p/a.", ""},
    };
    for (const Case& c : cases) {
        const QString key = VQImageStore::cacheKey(c.url);
        // The part before the extension is digits only, so the first dot is where the extension
        // starts.
        const qsizetype dot = key.indexOf('.');
        EXPECT_EQ(dot < 0 ? QString() : key.mid(dot), QString(c.extension)) << c.url;
    }
    // The query doesn't affect the extension, but it must still tell two pictures apart.
    EXPECT_NE(VQImageStore::cacheKey("https://a.example/a.png?1"), VQImageStore::cacheKey("https://a.example/a.png?2"));
}

TEST_F(ImageStoreTest, JoinsShareOneDownloadInOrder) {
    VQImageStore store(settings());
    std::vector<int> order;
    const QString url = server_.url("/img/joined.png");
    // All three are asked for before the event loop runs, so the second and third find the first
    // still under way and join it.
    for (int i = 0; i < 3; ++i) {
        store.loadImage(url, {}, [&order, i](const ImageResult& result) {
            EXPECT_TRUE(result.ok());
            EXPECT_EQ(result.image.size(), QSize(4, 3));
            order.push_back(i);
        });
    }
    EXPECT_TRUE(order.empty());
    ASSERT_TRUE(QTest::qWaitFor([&] { return order.size() == 3; }, 20000));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(server_.requests(), 1);
    EXPECT_EQ(store.fetchesInFlight(), 0u);

    // A memory hit still comes later, and asks nobody.
    EXPECT_TRUE(load(store, url).ok());
    EXPECT_EQ(server_.requests(), 1);
}

TEST_F(ImageStoreTest, ARestartIsServedFromDisk) {
    const QString url = server_.url("/img/kept.png");
    {
        // The block destroys the first store, and its memory with it, so the second has only the
        // disk to answer from.
        VQImageStore store(settings());
        EXPECT_TRUE(load(store, url).ok());
    }
    EXPECT_EQ(filesOnDisk(), 1u);
    EXPECT_TRUE(fs::exists(folder_.path() / "imageCache" / VQImageStore::cacheKey(url).toStdString()));
    VQImageStore restarted(settings());
    const ImageResult result = load(restarted, url);
    EXPECT_TRUE(result.ok());
    EXPECT_EQ(result.image.size(), QSize(4, 3));
    EXPECT_EQ(server_.requests(), 1);
}

// The cached pictures show a team's spaces and kits: only the user may read them,
// also in a folder that an earlier version left open to others.
TEST_F(ImageStoreTest, TheCacheFolderAndItsPicturesAreTheUsersAlone) {
    struct Case {
        const char* name;
        std::optional<fs::perms> existing;  // the folder as found, or none
    };
    const Case cases[] = {{"made by the cache", std::nullopt},
                          {"left open by an earlier version", fs::perms(0755)},
                          {"already private", fs::perms(0700)}};
    const QString url = server_.url("/img/private.png");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one URL, so a picture left by the case before would be served from disk
        // and no new file would be written.
        fs::remove_all(folder_.path() / "imageCache");
        if (c.existing) {
            fs::create_directories(folder_.path() / "imageCache");
            // Set explicitly because the mode create_directories gives depends on the process's
            // umask.
            fs::permissions(folder_.path() / "imageCache", *c.existing, fs::perm_options::replace);
        }
        VQImageStore store(settings());
        ASSERT_TRUE(load(store, url).ok());
        const fs::path picture = folder_.path() / "imageCache" / VQImageStore::cacheKey(url).toStdString();
        // The result may arrive before the file is written, so the file is waited for before its
        // permissions are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(picture); }, 20000));
        EXPECT_EQ(fs::status(folder_.path() / "imageCache").permissions(), fs::perms(0700));
        EXPECT_EQ(fs::status(picture).permissions(), fs::perms(0600));
    }
}

TEST_F(ImageStoreTest, RefusedAddressesAndAnswersCompleteWithUnknown) {
    VQImageStore store(settings());
    struct Case {
        QString url;
        // False means the address is refused before any request goes out.
        bool asksServer;
    };
    const Case cases[] = {
        {QStringLiteral("abc"), false},
        {QStringLiteral("https:///no-host.png"), false},
        {QStringLiteral("ftp://127.0.0.1/a.png"), false},
        {QStringLiteral("file:///etc/passwd"), false},
        {QStringLiteral("http://example.com/a.png"), false},  // plain http away from this machine
        {server_.url("/missing.png"), true},                  // an error answer, even with a picture
        {server_.url("/page.png"), true},
        {server_.url("/huge.png"), true},     // wider than 8,192 pixels
        {server_.url("/big.png"), true},      // past 10 MB
        {server_.url("/drawing.svg"), true},  // no vector formats from the network
        {server_.url("/toHttps.png"), true},  // a redirect to another scheme
        {server_.url("/hop/5.png"), true},    // six redirects
    };
    for (const Case& c : cases) {
        const int before = server_.requests();
        const ImageResult result = load(store, c.url);
        // Stops here on success, because the next line reads the error, which only a failure has.
        ASSERT_FALSE(result.ok()) << c.url.toStdString();
        EXPECT_EQ(result.error->kind, FetchError::Kind::unknown) << c.url.toStdString();
        // Greater than, not one more, because redirects count as requests of their own.
        EXPECT_EQ(server_.requests() > before, c.asksServer) << c.url.toStdString();
    }
    // None of the refused answers may leave a file behind.
    EXPECT_EQ(filesOnDisk(), 0u);
    // Five redirects within the scheme are followed.
    EXPECT_TRUE(load(store, server_.url("/hop/4.png")).ok());
}

TEST_F(ImageStoreTest, AConnectionFailureSaysSo) {
    VQImageStore store(settings());
    // Nothing listens on this port, so the failure lies in connecting and not in an answer, and
    // must be told apart from the unknown kind above.
    const int port = test::closedPort();
    const ImageResult result = load(store, QString("http://127.0.0.1:%1/a.png").arg(port));
    ASSERT_FALSE(result.ok());
    EXPECT_EQ(result.error->kind, FetchError::Kind::connectionFailure);
}

TEST_F(ImageStoreTest, AtMostFiveAtOnceAndMemoryHitsWaitTheirTurn) {
    VQImageStore store(settings());
    const QString cached = server_.url("/img/cached.png");
    ASSERT_TRUE(load(store, cached).ok());
    int done = 0;
    // Seven against a limit of five, so two have to wait for a place.
    for (int i = 0; i < 7; ++i) {
        store.loadImage(server_.url("/held/" + std::to_string(i) + ".png"), {}, [&](const ImageResult& result) {
            EXPECT_TRUE(result.ok());
            ++done;
        });
    }
    bool hit = false;
    store.loadImage(cached, {}, [&](const ImageResult&) { hit = true; });
    ASSERT_TRUE(server_.waitForRunning(5));
    // Time for a sixth request to arrive, if the store were to send one; a maximum of 5 read at
    // once would prove little.
    QTest::qWait(200);
    EXPECT_EQ(server_.maxRunning(), 5);
    EXPECT_FALSE(hit);  // behind the held fetches
    server_.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return done == 7 && hit; }, 20000));
    // Checked again because the last two start only now, as places come free.
    EXPECT_EQ(server_.maxRunning(), 5);
}

TEST_F(ImageStoreTest, TheDiskStaysWithinItsBudget) {
    VQImageStore::Settings tight = settings();
    const std::size_t fileSize = pngOf(4, 3).size();
    // All the files hold the same picture and are equally large. Three need 3 units against a
    // budget of 2.5, so the third load must push one out, and it is the first that goes.
    tight.diskBudget = 2 * fileSize + fileSize / 2;  // room for two files
    VQImageStore store(tight);
    for (const char* name : {"/img/one.png", "/img/two.png", "/img/three.png"}) {
        ASSERT_TRUE(load(store, server_.url(name)).ok());
    }
    EXPECT_EQ(filesOnDisk(), 2u);
    EXPECT_FALSE(
        fs::exists(folder_.path() / "imageCache" / VQImageStore::cacheKey(server_.url("/img/one.png")).toStdString()));
}

TEST(VQImageStoreDecode, OnlyRasterFormatsWithinTheCap) {
    const std::string png = pngOf(3, 3);
    // Only views the text without copying it. The encoded strings passed in below are temporaries,
    // which last until the end of the statement and so outlive the call.
    const auto bytes = [](const std::string& text) {
        return std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    EXPECT_EQ(VQImageStore::decode(bytes(png), 8192).size(), QSize(3, 3));
    // The same picture is refused when the cap, 2, is below its side of 3.
    EXPECT_TRUE(VQImageStore::decode(bytes(png), 2).isNull());
    QImage photo(5, 5, QImage::Format_RGB32);
    photo.fill(Qt::blue);
    EXPECT_FALSE(VQImageStore::decode(bytes(encoded(photo, "JPEG")), 8192).isNull());
    EXPECT_TRUE(VQImageStore::decode(bytes(encoded(photo, "BMP")), 8192).isNull());
    // Half a file must give no picture at all, rather than one filled only part of the way down.
    EXPECT_TRUE(VQImageStore::decode(bytes(png.substr(0, png.size() / 2)), 8192).isNull());
}

}  // namespace
}  // namespace plimo::app
