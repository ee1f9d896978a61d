// From nothing to the login form painted in a shown window, against a bare
// QMainWindow shown and painted the same way, in one run (offscreen). The ratio
// is what the shell's first screen costs over the toolkit's own window.
#include <QApplication>
#include <QImage>
#include <QMainWindow>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "PlimoApp/PUIKit/Icons.hpp"
#include "PlimoApp/UI/Login/LoginController.hpp"
#include "PlimoApp/UI/Shell/VQWindow.hpp"

namespace {

QApplication& application() {
    static int argc = 1;
    static char name[] = "AppShellBench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        auto made = std::make_unique<QApplication>(argc, argv);
        plimo::app::registerAppResources();
        return made;
    }();
    return *app;
}

// Shows `window`, lets it lay out and paints it once into an image.
void showAndPaint(QWidget& window) {
    window.show();
    QCoreApplication::processEvents();
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    window.render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

void BM_BareMainWindowShown(benchmark::State& state) {
    application();
    for (auto _ : state) {
        QMainWindow window;
        window.resize(1120, 720);
        showAndPaint(window);
    }
}
BENCHMARK(BM_BareMainWindowShown)->Unit(benchmark::kMillisecond);

void BM_LoginFormPainted(benchmark::State& state) {
    application();
    for (auto _ : state) {
        plimo::app::VQWindow window;
        window.setCentralWidget(new plimo::app::LoginController);
        showAndPaint(window);
    }
}
BENCHMARK(BM_LoginFormPainted)->Unit(benchmark::kMillisecond);

}  // namespace
