// Moments at the edge between the framework's dates (microseconds since the Unix
// epoch, UTC) and Qt's QDateTime. Qt keeps milliseconds: the microseconds below
// a millisecond are dropped. Pure.
#pragma once

#include <QDateTime>

#include "Platform/Store/Value.hpp"

namespace plimo::app {

QDateTime toQDateTime(Date date);
Date toDate(const QDateTime& moment);

}  // namespace plimo::app
