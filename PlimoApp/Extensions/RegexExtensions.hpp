// Regular expressions over whole texts, with offsets in UTF-16 code units as
// QString counts them. Pure.
#pragma once

#include <QRegularExpression>
#include <QString>

namespace plimo::app {

// Whether the expression's first match in `text` begins at its start (an empty
// match there counts).
bool matchesAtStart(const QRegularExpression& expression, const QString& text);
// `text` without the expression's first match; unchanged when nothing matches or
// the match would split a character (half of a surrogate pair).
QString removingFirstMatch(const QRegularExpression& expression, const QString& text);

}  // namespace plimo::app
