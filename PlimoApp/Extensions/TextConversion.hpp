// Text at the edge between the framework (UTF-8 std::string) and Qt (QString).
// Pure.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace plimo::app {

inline QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

inline std::string toStdString(const QString& text) { return text.toUtf8().toStdString(); }

}  // namespace plimo::app
