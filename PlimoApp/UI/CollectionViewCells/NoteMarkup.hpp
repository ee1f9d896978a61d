// The Markdown commands of the note editor as pure functions of a text and its
// selection: list toggling (Ctrl+Shift+U, Ctrl+Shift+O) and inline wrapping
// (Ctrl+B, Ctrl+I, Ctrl+K). Each answers the whole new text and the selection to
// show, so an editor applies the result in one step. Positions count UTF-16 code
// units, as QTextCursor does. Pure.
#pragma once

#include <QString>

namespace plimo::app {

struct NoteEdit {
    QString text;
    int selectionStart = 0;
    int selectionLength = 0;
    bool changed = false;  // false: nothing to apply or report
    bool operator==(const NoteEdit&) const = default;
};

namespace NoteMarkup {

inline const QString kBold = QStringLiteral("**");
inline const QString kItalic = QStringLiteral("_");
inline const QString kLinkPrefix = QStringLiteral("[");
inline const QString kLinkSuffix = QStringLiteral("](url)");

// Extends the selection to whole lines, then numbers them from 1 (`ordered`) or
// stars them, or removes the numbers or stars when the first line has them.
NoteEdit toggleList(const QString& text, int selectionStart, int selectionLength, bool ordered);

// Puts `prefix` and `suffix` around the selection, or removes them when the
// selection, or the text just around it, already has them. A selection made only
// of markers, shorter than both together, is wrapped again rather than cut.
NoteEdit wrapSelection(const QString& text, int selectionStart, int selectionLength, const QString& prefix,
                       const QString& suffix);
inline NoteEdit wrapSelection(const QString& text, int selectionStart, int selectionLength, const QString& prefix) {
    return wrapSelection(text, selectionStart, selectionLength, prefix, prefix);
}

}  // namespace NoteMarkup

}  // namespace plimo::app
