/*
 * Computes list and inline Markdown edits on a copy of the text and returns that copy with the
 * selection to show. Both functions first clamp the selection into the text, so positions out of
 * range do no harm to the slicing that follows. toggleList() then works on whole lines and lets
 * the first one decide between adding and removing; wrapSelection() tries to remove markers inside
 * the selection, then around it, and only then adds them.
 */
#include "PlimoApp/UI/CollectionViewCells/NoteMarkup.hpp"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <string_view>

#include "PlimoCore/Logging/Logger.hpp"

namespace plimo::app::NoteMarkup {

namespace {

// One digit and a period at a line's start: "10." is not a number of ours.
const QRegularExpression& noteNumberPattern() {
    static const QRegularExpression pattern(QStringLiteral("^\\d\\.\\s*"));
    return pattern;
}

const QString kNoteStar = QStringLiteral("* ");

// Takes off the whole run of stars and spaces, so "* * milk" becomes "milk".
QString withoutLeadingStars(const QString& line) {
    qsizetype at = 0;
    while (at < line.size() && (line[at] == QLatin1Char('*') || line[at] == QLatin1Char(' '))) {
        ++at;
    }
    return line.mid(at);
}

}  // namespace

NoteEdit toggleList(const QString& text, int selectionStart, int selectionLength, bool ordered) {
    const int size = static_cast<int>(text.size());
    const int start = std::clamp(selectionStart, 0, size);
    const int end = std::clamp(selectionStart + std::max(0, selectionLength), start, size);
    // (lastIndexOf from -1 would search from the text's end.)
    const int lineStart = start == 0 ? 0 : static_cast<int>(text.lastIndexOf(QLatin1Char('\n'), start - 1)) + 1;
    // Searched from the selection's end: a selection that stops just after a line break takes in
    // the following line as well.
    const qsizetype newline = text.indexOf(QLatin1Char('\n'), end);
    const int lineEnd = newline < 0 ? size : static_cast<int>(newline);

    QStringList lines = text.mid(lineStart, lineEnd - lineStart).split(QLatin1Char('\n'));
    if (ordered) {
        const QRegularExpression& number = noteNumberPattern();
        if (number.match(lines.front()).hasMatch()) {
            for (QString& line : lines) {
                line.remove(number);
            }
        } else {
            for (qsizetype index = 0; index < lines.size(); ++index) {
                // An old number is taken off before the new one goes on, so "a" and "5. b" become
                // "1. a" and "2. b".
                lines[index] = QString::number(index + 1) + QStringLiteral(". ") + QString(lines[index]).remove(number);
            }
        }
    } else if (lines.front().startsWith(kNoteStar)) {
        for (QString& line : lines) {
            line = withoutLeadingStars(line);
        }
    } else {
        for (QString& line : lines) {
            if (!line.startsWith(kNoteStar)) {
                line.prepend(kNoteStar);
            }
        }
    }
    const QString replaced = lines.join(QLatin1Char('\n'));
    Logger::debug(ordered ? std::string_view("Toggle ordered list") : std::string_view("Toggle unordered list"));
    QString result = text;
    result.replace(lineStart, lineEnd - lineStart, replaced);
    return {result, lineStart, static_cast<int>(replaced.size()), result != text};
}

NoteEdit wrapSelection(const QString& text, int selectionStart, int selectionLength, const QString& prefix,
                       const QString& suffix) {
    const int size = static_cast<int>(text.size());
    const int start = std::clamp(selectionStart, 0, size);
    const int length = std::clamp(selectionLength, 0, size - start);
    const QString selected = text.mid(start, length);
    const int prefixLength = static_cast<int>(prefix.size());
    const int suffixLength = static_cast<int>(suffix.size());
    const bool holdsMarkers = selected.startsWith(prefix) && selected.endsWith(suffix);
    // A selected "**" both starts and ends with the bold marker but is 2 long, less than 2 + 2;
    // cutting both markers would give a negative length.
    const bool markersOnly = holdsMarkers && length < prefixLength + suffixLength;

    if (holdsMarkers && !markersOnly) {
        QString result = text;
        // The suffix goes first, because removing the prefix would shift the suffix's position.
        result.remove(start + length - suffixLength, suffixLength);
        result.remove(start, prefixLength);
        return {result, start, length - prefixLength - suffixLength, true};
    }
    // Handles markers just outside the selection: in "**hi**" with "hi" selected (2, 2), the
    // result is "hi" selected at (0, 2). The bounds are checked before the text on either side is
    // compared.
    if (!markersOnly && start >= prefixLength && start + length + suffixLength <= size &&
        text.mid(start - prefixLength, prefixLength) == prefix && text.mid(start + length, suffixLength) == suffix) {
        QString result = text;
        result.remove(start + length, suffixLength);
        result.remove(start - prefixLength, prefixLength);
        return {result, start - prefixLength, length, true};
    }
    QString result = text;
    result.replace(start, length, prefix + selected + suffix);
    if (suffix == kLinkSuffix) {
        // "url" is selected, ready to be typed over.
        return {result, start + length + prefixLength + 2, 3, true};
    }
    return {result, start + prefixLength, length, true};
}

}  // namespace plimo::app::NoteMarkup
