// Recolouring an icon: every pixel takes the colour and keeps its own alpha. Pure.
#pragma once

#include <QColor>
#include <QImage>
#include <optional>

namespace plimo::app {

// `image` with every pixel in `color`, each keeping its alpha (times the colour's).
// The same image (sharing its data) when there is no colour or the image is empty.
QImage tinted(const QImage& image, const std::optional<QColor>& color);

}  // namespace plimo::app
