/*
 * Draws a layer tree as plain boxes and text, and writes the result as PNG, PDF or SVG. The three
 * public functions differ only in the device they paint on: each works out the picture's size,
 * sets up the device and hands a painter to the same drawing code, which outlines the picture and
 * then walks the tree from parent to child. The painter has to be finished before the bytes are
 * taken, so each function keeps it in an inner scope. Missing or mistyped frame values fall back
 * to defaults.
 */
#include "SKPlimoPlugin/Script/PlaceholderRenderer.hpp"

#include <QBuffer>
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

namespace skp {
namespace {

// Pictures stay small whatever the frame says.
constexpr double kMaxPlaceholderSide = 1024.0;

// Gives the fallback for a missing frame, a value that is no number and one that isn't finite, so
// the size limits and box sums get usable numbers.
double frameValue(const nlohmann::json& layer, const char* key, double fallback) {
    const auto frame = layer.find("frame");
    if (frame == layer.end() || !frame->is_object()) {
        return fallback;
    }
    const auto value = frame->find(key);
    if (value == frame->end() || !value->is_number()) {
        return fallback;
    }
    const double number = value->get<double>();
    return std::isfinite(number) ? number : fallback;
}

// A layer without a frame gets 64 by 64 and an empty side becomes 1, so there is always a page to
// draw on. A width of 5000 becomes 1024, but the layers aren't scaled to match: what lies beyond
// is cut off.
QSizeF placeholderSize(const nlohmann::json& layer) {
    const double width = std::clamp(frameValue(layer, "width", 64), 1.0, kMaxPlaceholderSide);
    const double height = std::clamp(frameValue(layer, "height", 64), 1.0, kMaxPlaceholderSide);
    return {width, height};
}

// An invalid colour means no fill. A fill that doesn't say whether it is enabled counts as
// enabled, and one without a colour is passed over for the next.
QColor firstFill(const nlohmann::json& layer) {
    const auto style = layer.find("style");
    if (style == layer.end() || !style->is_object()) {
        return {};
    }
    const auto fills = style->find("fills");
    if (fills == style->end() || !fills->is_array()) {
        return {};
    }
    for (const auto& fill : *fills) {
        if (!fill.is_object() || !fill.value("isEnabled", true)) {
            continue;
        }
        const auto color = fill.find("color");
        if (color == fill.end() || !color->is_object()) {
            continue;
        }
        // A missing channel counts as 0, so a colour without alpha is fully transparent.
        const auto channel = [&](const char* key) {
            const auto found = color->find(key);
            return found != color->end() && found->is_number() ? std::clamp(found->get<double>(), 0.0, 1.0) : 0.0;
        };
        return QColor::fromRgbF(static_cast<float>(channel("red")), static_cast<float>(channel("green")),
                                static_cast<float>(channel("blue")), static_cast<float>(channel("alpha")));
    }
    return {};
}

// Stops 64 levels below the root, which bounds the recursion on deeply nested input.
void paintLayer(QPainter& painter, const nlohmann::json& layer, QPointF origin, bool isRoot, int depth) {
    if (!layer.is_object() || depth > 64) {
        return;
    }
    // The root's own position is left out, so the picture starts at its corner. Below it positions
    // add up: a child at x 10 in a group at x 20 lands at 30.
    const QPointF at = isRoot ? origin : origin + QPointF(frameValue(layer, "x", 0), frameValue(layer, "y", 0));
    const QRectF box(at, QSizeF(frameValue(layer, "width", 0), frameValue(layer, "height", 0)));
    // Painted before the children, so a parent's fill lies beneath them, and later siblings lie
    // over earlier ones.
    if (const QColor fill = firstFill(layer); fill.isValid()) {
        painter.fillRect(box, fill);
    }
    const auto className = layer.value("_class", std::string());
    if (className == "text") {
        painter.setPen(QPen(QColor(60, 60, 60), 0));
        painter.drawRect(box);
        const auto text = layer.find("attributedString");
        // Checked as plain JSON first, because reading a value of another kind as a string would
        // throw.
        if (text != layer.end() && text->is_object() && text->value("string", nlohmann::json()).is_string()) {
            painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                             QString::fromStdString(text->value("string", std::string())));
        }
    }
    if (const auto children = layer.find("layers"); children != layer.end() && children->is_array()) {
        for (const auto& child : *children) {
            paintLayer(painter, child, at, false, depth + 1);
        }
    }
}

void paintPlaceholder(QPainter& painter, const nlohmann::json& layer, QSizeF size) {
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(180, 180, 180), 0));
    // One unit comes off the right and bottom so that those lines fall inside the picture: at 64
    // wide the right line is at 63. The root's fill is painted afterwards and may cover the
    // outline.
    painter.drawRect(QRectF(QPointF(0, 0), size).adjusted(0, 0, -1, -1));
    paintLayer(painter, layer, QPointF(0, 0), true, 0);
}

}  // namespace

std::string renderPlaceholderPNG(const nlohmann::json& layer) {
    const QSizeF size = placeholderSize(layer);
    QImage image(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The painter must let go of the image before it is saved, hence the scope.
        QPainter painter(&image);
        paintPlaceholder(painter, layer, size);
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string renderPlaceholderPDF(const nlohmann::json& layer) {
    const QSizeF size = placeholderSize(layer);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        // At 72 dots an inch one painter unit is one point, so layer coordinates match the page
        // size. With margins the origin would shift as well.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(size, QPageSize::Point));
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        // Leaving the scope ends the painter first and then the writer, which completes the PDF;
        // before that the bytes aren't a whole file.
        QPainter painter(&writer);
        paintPlaceholder(painter, layer, size);
    }
    return bytes.toStdString();
}

std::string renderPlaceholderSVG(const nlohmann::json& layer) {
    const QSizeF size = placeholderSize(layer);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size.toSize());
        // The view box matches the picture's size, so one layer unit stays one SVG unit. The file
        // is written out when the painter ends with the scope.
        generator.setViewBox(QRectF(QPointF(0, 0), size));
        QPainter painter(&generator);
        paintPlaceholder(painter, layer, size);
    }
    return bytes.toStdString();
}

}  // namespace skp
