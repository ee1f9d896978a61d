/*
 * Splits each text block into words and underlines those the dictionary rejects. The highlighter
 * calls highlightBlock() for the blocks that need it; words then go through isCorrect() to one
 * dictionary shared by the whole process, which the first query opens.
 */
#include "PlimoApp/PUIKit/SpellingHighlighter.hpp"

#include <QLocale>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <memory>
#include <enchant.h>

namespace plimo::app {

namespace {

// The process's one broker and dictionary, opened on first use and kept.
class SpellingDictionary {
public:
    static SpellingDictionary& shared() {
        static SpellingDictionary dictionary;
        return dictionary;
    }
    EnchantDict* dict() const { return dict_; }

private:
    SpellingDictionary() : broker_(enchant_broker_init(), &enchant_broker_free) {
        if (!broker_) {
            return;
        }
        // The system's language is tried first. A dictionary that is missing, or is listed but
        // fails to open, leads on to the next tag; if both fail, `dict_` stays null.
        for (const QString& tag : {QLocale::system().name(), QStringLiteral("en_US")}) {
            const QByteArray name = tag.toUtf8();
            if (enchant_broker_dict_exists(broker_.get(), name.constData()) != 0) {
                dict_ = enchant_broker_request_dict(broker_.get(), name.constData());
                if (dict_ != nullptr) {
                    return;
                }
            }
        }
    }
    // The dictionary must be freed while its broker lives: this body runs before the members are
    // destroyed, so the broker goes last.
    ~SpellingDictionary() {
        if (dict_ != nullptr) {
            enchant_broker_free_dict(broker_.get(), dict_);
        }
    }

    std::unique_ptr<EnchantBroker, void (*)(EnchantBroker*)> broker_;
    EnchantDict* dict_ = nullptr;
};

}  // namespace

SpellingHighlighter::SpellingHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

bool SpellingHighlighter::hasDictionary() { return SpellingDictionary::shared().dict() != nullptr; }

bool SpellingHighlighter::isCorrect(const QString& word) {
    EnchantDict* dict = SpellingDictionary::shared().dict();
    if (dict == nullptr) {
        return true;
    }
    const QByteArray bytes = word.toUtf8();
    // Enchant wants the length in UTF-8 bytes, not in characters. It answers 0 for a known word; a
    // positive answer (unknown) and a negative one (error) both count as misspelled here.
    return enchant_dict_check(dict, bytes.constData(), bytes.size()) == 0;
}

void SpellingHighlighter::highlightBlock(const QString& text) {
    if (!hasDictionary()) {
        return;
    }
    // A word starts with a letter or digit and may go on with straight or curly apostrophes, so
    // "don't" is checked as one word and an opening quote is left out.
    static const QRegularExpression words(QStringLiteral("[\\p{L}\\p{N}][\\p{L}\\p{N}'\u2019]*"));
    QTextCharFormat marked;
    marked.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    marked.setUnderlineColor(Qt::red);
    for (QRegularExpressionMatchIterator found = words.globalMatch(text); found.hasNext();) {
        const QRegularExpressionMatch match = found.next();
        const QString word = match.captured();
        const bool hasDigit = std::any_of(word.begin(), word.end(), [](QChar c) { return c.isDigit(); });
        QTextCursor at(currentBlock());
        // A cursor's charFormat() describes the character before it, hence the 1 added. In a block
        // at position 100, a word starting at 4 puts the cursor at 105, which reads the format of
        // the word's first character at 104.
        at.setPosition(currentBlock().position() + static_cast<int>(match.capturedStart()) + 1);
        if (hasDigit || at.charFormat().isAnchor()) {
            continue;
        }
        if (!isCorrect(word)) {
            setFormat(static_cast<int>(match.capturedStart()), static_cast<int>(match.capturedLength()), marked);
        }
    }
}

}  // namespace plimo::app
