// Marks the misspelled words of a text document with a red wavy line while it is
// edited, checked by enchant against the dictionary of the user's language (else
// American English). Without a dictionary nothing is marked. The words of links
// and words with digits are left alone. GUI thread only.
#pragma once

#include <QString>
#include <QSyntaxHighlighter>

class QTextDocument;

namespace plimo::app {

class SpellingHighlighter : public QSyntaxHighlighter {
    Q_OBJECT

public:
    explicit SpellingHighlighter(QTextDocument* document);

    // Whether `word` is spelled right; true when no dictionary is available.
    static bool isCorrect(const QString& word);
    // Whether a dictionary could be opened here.
    static bool hasDictionary();

protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace plimo::app
