// The main() of the application's benchmark programs: an offscreen QApplication
// made before any benchmark runs, so it outlives every widget they make and the
// input devices Qt registers while those show, and the main queue bound to its
// event loop, through which live models and thumbnails hand over their results.
#pragma once

#include <QApplication>
#include <QByteArray>

#include <benchmark/benchmark.h>

#include "PlimoApp/MainQueueBinding.hpp"

namespace plimo::bench {

// Runs the benchmarks the command line selects; returns main()'s exit status.
inline int runAppBenchmarks(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    app::bindMainQueueToEventLoop();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace plimo::bench
