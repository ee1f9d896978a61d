// Renders every registered screen case offscreen, in DejaVu Sans, at device pixel
// ratios 1 and 2 into <out>/<area>/<case>@1x.png and @2x.png, and writes
// <out>/index.html showing both side by side. Usage: PlimoScreens <out folder>
// [area]; with an area, only that area's cases. The cases keep their files (stored
// assets, caches, settings) in a temporary folder of the run, never the user's.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGraphicsOpacityEffect>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "PlimoApp/MainQueueBinding.hpp"
#include "PlimoApp/PUIKit/Icons.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace {

using plimo::app::screens::ScreenCase;

// QWidget::render draws a descendant's graphics effect shifted once more by that
// descendant's position, which a window on screen never does. An opacity effect at
// full opacity adds nothing to the pixels, so those are switched off while capturing.
class OpaqueEffectsOff {
public:
    explicit OpaqueEffectsOff(QWidget& root) {
        for (auto* effect : root.findChildren<QGraphicsOpacityEffect*>()) {
            if (effect->isEnabled() && effect->opacity() >= 1) {
                effect->setEnabled(false);
                switchedOff_.push_back(effect);
            }
        }
    }
    ~OpaqueEffectsOff() {
        for (auto* effect : switchedOff_) {
            effect->setEnabled(true);
        }
    }
    OpaqueEffectsOff(const OpaqueEffectsOff&) = delete;
    OpaqueEffectsOff& operator=(const OpaqueEffectsOff&) = delete;

private:
    std::vector<QGraphicsOpacityEffect*> switchedOff_;
};

bool renderCase(const ScreenCase& screenCase, const QDir& out) {
    auto widget = screenCase.make();
    widget->resize(screenCase.size);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    QApplication::processEvents();
    if (!out.mkpath(screenCase.area)) {
        return false;
    }
    for (const int ratio : {1, 2}) {
        QImage image(screenCase.size * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        const OpaqueEffectsOff opaqueEffectsOff(*widget);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        const QString path =
            out.filePath(QStringLiteral("%1/%2@%3x.png").arg(screenCase.area, screenCase.name).arg(ratio));
        if (!image.save(path)) {
            std::fprintf(stderr, "Could not write %s\n", qPrintable(path));
            return false;
        }
    }
    return true;
}

bool writeIndex(const std::vector<ScreenCase>& cases, const QDir& out) {
    QFile file(out.filePath(QStringLiteral("index.html")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        return false;
    }
    QTextStream html(&file);
    html << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>Plimo screens</title>\n"
            "<style>body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#292929}"
            "h2{margin-top:32px}figure{display:inline-block;margin:8px 24px 8px 0;vertical-align:top}"
            "img{border:1px solid #eee;background:#fff}figcaption{font-size:12px;color:#999}</style>"
            "</head><body>\n<h1>Plimo screens</h1>\n";
    QString area;
    for (const ScreenCase& screenCase : cases) {
        if (screenCase.area != area) {
            area = screenCase.area;
            html << "<h2>" << area.toHtmlEscaped() << "</h2>\n";
        }
        const QString base = screenCase.area + QLatin1Char('/') + screenCase.name;
        html << "<div><h3>" << screenCase.name.toHtmlEscaped() << "</h3>\n";
        for (const int ratio : {1, 2}) {
            html << "<figure><img src=\"" << base.toHtmlEscaped() << "@" << ratio << "x.png\" width=\""
                 << screenCase.size.width() << "\" height=\"" << screenCase.size.height() << "\"><figcaption>@" << ratio
                 << "x</figcaption></figure>\n";
        }
        html << "</div>\n";
    }
    html << "</body></html>\n";
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QTemporaryDir home;
    if (!home.isValid()) {
        std::fprintf(stderr, "Could not make a temporary folder\n");
        return 1;
    }
    setenv("XDG_DATA_HOME", qPrintable(home.filePath(QStringLiteral("data"))), 1);
    setenv("XDG_CONFIG_HOME", qPrintable(home.filePath(QStringLiteral("config"))), 1);
    setenv("XDG_CACHE_HOME", qPrintable(home.filePath(QStringLiteral("cache"))), 1);
    QApplication application(argc, argv);
    // Thumbnails and live models hand their results over through the main queue.
    plimo::app::bindMainQueueToEventLoop();
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    plimo::app::registerAppResources();
    if (argc < 2) {
        std::fprintf(stderr, "Usage: %s <out folder>\n", argv[0]);
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "Could not make %s\n", argv[1]);
        return 1;
    }
    auto cases = plimo::app::screens::registeredCases();
    if (argc >= 3) {
        const QString area = QString::fromLocal8Bit(argv[2]);
        std::erase_if(cases, [&area](const ScreenCase& screenCase) { return screenCase.area != area; });
    }
    std::stable_sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.area < b.area; });
    for (const ScreenCase& screenCase : cases) {
        if (!renderCase(screenCase, out)) {
            return 1;
        }
    }
    if (!writeIndex(cases, out)) {
        return 1;
    }
    std::printf("Wrote %zu cases to %s\n", cases.size(), qPrintable(out.absolutePath()));
    return 0;
}
