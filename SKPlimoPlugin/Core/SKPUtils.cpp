/*
 * Turns plain values into what windows and the clipboard take: words, colour texts, icons, alerts
 * and rich text. The functions keep no state between calls; the colour texts bring a colour to RGB
 * before reading its channels. Styled text takes one path: the specWithContent overloads end in
 * the one that fills a StringSpec, and stringWithSpecs turns a list of them into HTML, with
 * resolvedFont and foreground supplying what a run leaves unset.
 */
#include "SKPlimoPlugin/Core/SKPUtils.hpp"

#include <QFile>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QPalette>
#include <QPixmap>
#include <QStandardPaths>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "SketchHost/API/HostAPI.hpp"
#include "SketchHost/API/Pasteboard.hpp"

namespace skp {

std::string pluralize(const std::string& word, long long count) { return count == 1 ? word : word + "s"; }

std::string trimString(const std::string& text) {
    const char* space = " \t\n\r\f\v";
    const auto first = text.find_first_not_of(space);
    if (first == std::string::npos) {
        return "";
    }
    // A first character was found, so a last one exists too and the length is at least 1: for " ab
    // " the positions are 1 and 2, and 2 characters are copied.
    return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string rgbaFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    char text[128];
    std::snprintf(text, sizeof text, "%f,%f,%f,%f", rgb.redF(), rgb.greenF(), rgb.blueF(), rgb.alphaF());
    return text;
}

std::string hexStringFromColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    // A channel of 0.5 gives about 127.5, which rounds to 128 and is written as 80.
    const auto channel = [](double value) { return static_cast<unsigned long>(std::lround(value * 255.0)); };
    char text[64];
    std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", channel(rgb.redF()), channel(rgb.greenF()),
                  channel(rgb.blueF()));
    std::string hex = text;
    if (rgb.alphaF() < 1.0) {
        std::snprintf(text, sizeof text, " %.2f%%", rgb.alphaF() * 100.0);
        hex += text;
    }
    return hex;
}

QColor colorFromHSB(const nlohmann::json& color, double hueRange, double partRange) {
    const auto channel = [&](const char* key, double range) {
        // Anything but an object leaves all four channels at 0, a transparent black. With ranges
        // of 360 and 100, a hue of 180 and a saturation of 50 both become 0.5; values outside a
        // range are clamped, as fromHsvF takes 0 to 1.
        const auto found = color.is_object() ? color.find(key) : color.end();
        return found != color.end() && found->is_number() ? std::clamp(found->get<double>() / range, 0.0, 1.0) : 0.0;
    };
    return QColor::fromHsvF(
               static_cast<float>(channel("hue", hueRange)), static_cast<float>(channel("saturation", partRange)),
               static_cast<float>(channel("brightness", partRange)), static_cast<float>(channel("alpha", partRange)))
        .toRgb();
}

void addSymbolsToPasteboard(const nlohmann::json& symbols, const nlohmann::json& layers) {
    sk::Pasteboard::setData(sk::kSketchMimeType, {{"layers", layers}, {"symbols", symbols}});
}

QIcon imageNamed(const std::string& name) {
    // The order matters: the SVG wins when both files exist.
    for (const char* extension : {".svg", ".png"}) {
        const QString path = QString(":/SKPlimoPlugin/") + QString::fromStdString(name) + extension;
        if (QFile::exists(path)) {
            return QIcon(path);
        }
    }
    return {};
}

std::filesystem::path debugLogPath() {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return std::filesystem::path(desktop.toStdString()) / "SKPlimoPlugin_Debug";
}

QColor borderColor() {
    QColor line = QGuiApplication::palette().color(QPalette::WindowText);
    line.setAlphaF(0.1f);
    return line;
}

QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& title, const QString& message, QWidget* window) {
    auto* alert = new QMessageBox(icon, title, title, QMessageBox::NoButton, window);
    alert->setInformativeText(message);
    // This needs the alert on the heap, and a pointer kept by the caller dangles once the alert
    // has closed.
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(window != nullptr ? Qt::WindowModal : Qt::ApplicationModal);
    // The box sizes itself to its texts; a title bar also holds the window
    // manager's buttons, which would otherwise cut a longer title short.
    constexpr int kTitleBarButtons = 160;
    // An empty item in a new last row, as wide as the title needs and 0 high, spans the columns
    // and so forces the width without adding height. If the layout is no grid, the alert keeps its
    // own width.
    if (auto* grid = qobject_cast<QGridLayout*>(alert->layout())) {
        const int titleWidth = QFontMetrics(alert->font()).horizontalAdvance(title) + kTitleBarButtons;
        grid->addItem(new QSpacerItem(titleWidth, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0,
                      1, grid->columnCount());
    }
    return alert;
}

void setWidthConstraint(QWidget& widget, int width) { widget.setFixedWidth(width); }
void setHeightConstraint(QWidget& widget, int height) { widget.setFixedHeight(height); }

SKPMenuItem::SKPMenuItem(const QString& title, std::string identifier, QObject* parent)
    : QAction(title, parent), versionIdentifier_(std::move(identifier)) {
    QPixmap blank(1, 18);
    // A new pixmap's pixels are undefined until filled.
    blank.fill(Qt::transparent);
    setIcon(QIcon(blank));
}

StringSpec StringSpec::specWithContent(std::string content, bool bold) {
    return specWithContent(std::move(content), std::nullopt, bold);
}

StringSpec StringSpec::specWithContent(std::string content, std::optional<QColor> color, bool bold) {
    QFont font;
    font.setPointSize(13);
    font.setBold(bold);
    // The third argument's type picks the overload: a bool leads here, where a font is built, and
    // a QFont to the one that stores it.
    return specWithContent(std::move(content), std::move(color), font);
}

StringSpec StringSpec::specWithContent(std::string content, std::optional<QColor> color, std::optional<QFont> font) {
    StringSpec spec;
    spec.content = std::move(content);
    spec.color = std::move(color);
    spec.font = std::move(font);
    return spec;
}

QFont StringSpec::resolvedFont() const {
    if (font) {
        return *font;
    }
    QFont standard;
    standard.setPointSize(13);
    return standard;
}

QString StringSpec::stringWithSpecContent(const std::string& text) {
    StringSpec run;
    run.content = text;
    return stringWithSpecs({run});
}

QString StringSpec::stringWithSpecs(const std::vector<StringSpec>& specs) {
    QString html;
    for (const StringSpec& spec : specs) {
        const QFont font = spec.resolvedFont();
        // Given several texts at once, arg fills the markers in one pass, so a %1 inside a run's
        // content stays as written. Escaping keeps < and & in the content from being read as
        // markup.
        html +=
            QString("<span style=\"color:%1;font-weight:%2;font-style:%3;font-size:%4pt;font-family:'%5'\">%6</span>")
                .arg(spec.foreground().name(QColor::HexArgb), font.bold() ? "bold" : "normal",
                     spec.italic ? "italic" : "normal", QString::number(font.pointSizeF()), font.family(),
                     QString::fromStdString(spec.content).toHtmlEscaped());
    }
    return html;
}

}  // namespace skp
