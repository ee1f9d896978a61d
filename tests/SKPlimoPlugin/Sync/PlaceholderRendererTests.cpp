/*
 * Renders a small group layer to PNG, PDF and SVG and checks that each result can be read and that
 * the picture takes its size and fill from the root layer.
 */
#include <QImage>
#include <QSvgRenderer>

#include <gtest/gtest.h>

#include "SKPlimoPlugin/Script/PlaceholderRenderer.hpp"

namespace skp {
namespace {

TEST(PlaceholderRenderer, WritesValidFilesOfTheFrameSize) {
    const nlohmann::json layer = {
        {"_class", "group"},
        {"frame", {{"x", 500}, {"y", 500}, {"width", 120}, {"height", 40}}},
        {"style", {{"fills", {{{"color", {{"red", 1}, {"green", 0}, {"blue", 0}, {"alpha", 1}}}}}}}},
        {"layers",
         {{{"_class", "text"},
           {"frame", {{"x", 4}, {"y", 4}, {"width", 50}, {"height", 20}}},
           {"attributedString", {{"string", "Hi"}}}}}}};
    const std::string png = renderPlaceholderPNG(layer);
    const QImage image = QImage::fromData(QByteArray::fromStdString(png), "PNG");
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(120, 40));
    // The text child's frame ends at (54, 24), so pixel (100, 30) can show only the root's fill.
    EXPECT_EQ(QColor(image.pixel(100, 30)), QColor(Qt::red));  // the root's fill, at its own origin
    EXPECT_EQ(renderPlaceholderPDF(layer).rfind("%PDF", 0), 0u);
    EXPECT_TRUE(QSvgRenderer(QByteArray::fromStdString(renderPlaceholderSVG(layer))).isValid());
    // A frame that says nothing sensible still gives a small picture.
    const QImage fallback =
        QImage::fromData(QByteArray::fromStdString(renderPlaceholderPNG({{"frame", {{"width", 1e9}}}})), "PNG");
    // The width of 1e9 is cut to 1024, and the height, which is absent, becomes 64.
    EXPECT_EQ(fallback.size(), QSize(1024, 64));
}

}  // namespace
}  // namespace skp
