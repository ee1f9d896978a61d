// Geometry at the edge between the framework's points, sizes and rectangles and
// Qt's. Points are device-independent pixels on both sides. Pure.
#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>

#include "PlimoCore/Utilities/Geometry.hpp"

namespace plimo::app {

inline QPointF toQPointF(const Point& point) { return {point.x, point.y}; }
inline QSizeF toQSizeF(const Size& size) { return {size.width, size.height}; }
inline QRectF toQRectF(const Rect& rect) { return {rect.x, rect.y, rect.width, rect.height}; }
inline Point toPoint(const QPointF& point) { return {point.x(), point.y()}; }
inline Size toSize(const QSizeF& size) { return {size.width(), size.height()}; }
inline Rect toRect(const QRectF& rect) { return {rect.x(), rect.y(), rect.width(), rect.height()}; }

}  // namespace plimo::app
