/*
 * Tests and cuts the first match of a regular expression in a text. Both functions look at that
 * one match only, so a later match never counts.
 */
#include "PlimoApp/Extensions/RegexExtensions.hpp"

namespace plimo::app {

bool matchesAtStart(const QRegularExpression& expression, const QString& text) {
    const QRegularExpressionMatch match = expression.match(text);
    return match.hasMatch() && match.capturedStart() == 0;
}

QString removingFirstMatch(const QRegularExpression& expression, const QString& text) {
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch()) {
        return text;
    }
    const qsizetype start = match.capturedStart();
    const qsizetype end = match.capturedEnd();
    // True when `at` falls between the two halves of a surrogate pair; both ends of the text are
    // fine as cutting points.
    auto splits = [&text](qsizetype at) {
        return at > 0 && at < text.size() && text.at(at).isLowSurrogate() && text.at(at - 1).isHighSurrogate();
    };
    if (splits(start) || splits(end)) {
        return text;
    }
    QString result = text;
    result.remove(start, end - start);
    return result;
}

}  // namespace plimo::app
