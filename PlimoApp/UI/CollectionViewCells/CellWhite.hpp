// The opaque grey of a white level (0 black, 1 white), as the cells name their
// colours. Pure.
#pragma once

#include <QColor>

namespace plimo::app {

inline QColor cellWhite(double level) {
    const auto value = static_cast<float>(level);
    return QColor::fromRgbF(value, value, value, 1);
}

}  // namespace plimo::app
