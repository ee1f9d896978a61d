// 200 avatars in the URL image store's disk cache, requested at once from a
// fresh store (empty memory): the longest stretch the GUI thread is blocked
// (budget: 16 ms) and the total time until the last picture arrives, against
// decoding the same files with QImageReader in one loop.
#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRandomGenerator>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/PUIKit/VQImageStore.hpp"

namespace {

namespace fs = std::filesystem;
using plimo::app::ImageResult;
using plimo::app::VQImageStore;

// The writer, both benchmarks and the wait for the last picture share this count, so a change here
// keeps them in step.
constexpr int kAvatars = 200;

// CPU time of the calling thread, in milliseconds: on a loaded machine the wall
// clock also counts the stretches the thread waits for a core.
double threadCPUms() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Made once, on the first call, so each caller gets the same path. The process id in the name
// keeps two runs at the same time out of each other's files.
const fs::path& cacheFolder() {
    static const fs::path folder = fs::temp_directory_path() / ("plimo-image-store-bench-" + std::to_string(getpid()));
    return folder;
}

QString avatarURL(int index) { return QStringLiteral("https://avatars.example/u/%1.png").arg(index); }

// 256 x 256 avatars with enough detail that decoding costs something.
void writeAvatars() {
    fs::create_directories(cacheFolder());
    QRandomGenerator random(7);
    for (int i = 0; i < kAvatars; ++i) {
        // The pixels of a new QImage are uninitialised; the fillRect over the whole rectangle
        // gives each of them a value.
        QImage image(256, 256, QImage::Format_ARGB32);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor::fromHsv(static_cast<int>(random.bounded(360)), 160, 220));
        painter.setRenderHint(QPainter::Antialiasing);
        for (int c = 0; c < 40; ++c) {
            painter.setBrush(QColor::fromRgb(random.generate()));
            painter.drawEllipse(QPointF(random.bounded(256), random.bounded(256)), random.bounded(40),
                                random.bounded(40));
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        // The file is named by the store's own cache key, so a request for the same URL can be met
        // from disk. The temporary stream closes at the end of this statement, which flushes the
        // file before the next one is written.
        std::ofstream(cacheFolder() / VQImageStore::cacheKey(avatarURL(i)).toStdString(), std::ios::binary)
            .write(bytes.constData(), bytes.size());
    }
}

void BM_DecodeWithQImageReader(benchmark::State& state) {
    for (auto _ : state) {
        for (int i = 0; i < kAvatars; ++i) {
            QImageReader reader(
                QString::fromStdString((cacheFolder() / VQImageStore::cacheKey(avatarURL(i)).toStdString()).string()));
            benchmark::DoNotOptimize(reader.read());
        }
    }
}
BENCHMARK(BM_DecodeWithQImageReader)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StoreLoadsAllFromDisk(benchmark::State& state) {
    double longestBlockMs = 0;
    double longestBlockCPUms = 0;
    double requestLoopMs = 0;
    for (auto _ : state) {
        // A new store for each iteration starts with empty memory, while the files in the folder
        // stay for the next one.
        VQImageStore store(VQImageStore::Settings{.diskFolder = cacheFolder()});
        // The callbacks hold this local by reference. That works because the iteration does not
        // end before the count reaches kAvatars.
        int delivered = 0;
        QElapsedTimer block;
        block.start();
        double cpu = threadCPUms();
        for (int i = 0; i < kAvatars; ++i) {
            store.loadImage(avatarURL(i), {}, [&delivered](const ImageResult& result) {
                if (!result.ok()) {
                    // A failed picture would never be counted, and the wait below would spin
                    // forever, so the run stops here.
                    std::abort();
                }
                ++delivered;
            });
        }
        // The request loop counts as a blocked stretch too, so its time goes into the longest
        // block before any event is handled.
        requestLoopMs = std::max(requestLoopMs, block.nsecsElapsed() / 1e6);
        longestBlockMs = std::max(longestBlockMs, requestLoopMs);
        longestBlockCPUms = std::max(longestBlockCPUms, threadCPUms() - cpu);
        // Each pass takes one processEvents call as one blocked stretch and keeps the maximum:
        // passes of 3, 12 and 7 ms leave 12. With nothing pending the call returns at once, so
        // this polls rather than sleeps.
        while (delivered < kAvatars) {
            block.restart();
            cpu = threadCPUms();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longestBlockMs = std::max(longestBlockMs, block.nsecsElapsed() / 1e6);
            longestBlockCPUms = std::max(longestBlockCPUms, threadCPUms() - cpu);
        }
    }
    // These are the worst values over all iterations of the run, not averages.
    state.counters["longest_gui_block_ms"] = longestBlockMs;
    state.counters["longest_gui_block_cpu_ms"] = longestBlockCPUms;
    state.counters["request_loop_ms"] = requestLoopMs;
}
// Real time is reported because the CPU time of this thread would leave out decoding done on other
// threads.
BENCHMARK(BM_StoreLoadsAllFromDisk)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // has to be set before that.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication application(argc, argv);
    plimo::app::bindMainQueueToEventLoop();
    // Both benchmarks read these files, so they are written before any benchmark runs and stay
    // outside the timings.
    writeAvatars();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The overload with an error code does not throw, so a folder that can't be removed does not
    // change the exit code.
    std::error_code ignored;
    fs::remove_all(cacheFolder(), ignored);
    return 0;
}
