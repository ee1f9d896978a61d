// Repainting a 1,120 × 720 window under an open modal (the veil and the card's
// shadow) against repainting the same window without it, in one run. The window
// holds rows of text so that the veil has something to cover.
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <cstdlib>
#include <memory>

#include <benchmark/benchmark.h>

#include "PlimoApp/PUIKit/AlertController.hpp"
#include "PlimoApp/PUIKit/AnimationEngine.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"

namespace {

using namespace plimo::app;

std::unique_ptr<QWidget> makeWindow() {
    auto window = std::make_unique<QWidget>();
    window->resize(1120, 720);
    window->setAttribute(Qt::WA_DontShowOnScreen);
    for (int row = 0; row < 24; ++row) {
        auto* label =
            new QLabel(QStringLiteral("Logos, Colours, Icons and Type of the kit, row %1").arg(row + 1), window.get());
        label->setGeometry(24, 12 + row * 29, 600, 24);
    }
    window->show();
    return window;
}

void repaint(benchmark::State& state, QWidget& window) {
    QImage image(window.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        window.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_RepaintWindow(benchmark::State& state) {
    const std::unique_ptr<QWidget> window = makeWindow();
    repaint(state, *window);
}
BENCHMARK(BM_RepaintWindow)->Unit(benchmark::kMillisecond);

void BM_RepaintWindowUnderModal(benchmark::State& state) {
    const std::unique_ptr<QWidget> window = makeWindow();
    auto* alert = new AlertController(QStringLiteral("Replacing asset"),
                                      plimo::StyledText("This asset was found in this kit. Replace it?"),
                                      QStringLiteral("Apply to all"), QStringLiteral("Skip"));
    alert->addAction(QStringLiteral("Replace"), AlertAction::Style::primary);
    alert->present(window.get());
    // Lets the card spring into place and the veil settle.
    static_cast<ManualClock&>(UIClock::current()).advanceInSteps(3, AnimationEngine::kFrameInterval);
    repaint(state, *window);
}
BENCHMARK(BM_RepaintWindowUnderModal)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    UIClock::install(std::make_unique<ManualClock>());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
