/*
 * Shows, measures, builds and copies code snippets for the inspectors' code rows. The preferred
 * languages are read from the session and written back to it, and decide which language a row
 * shows. Cells draw styled code in a text view, while codeRowHeight lays the same code out in a
 * separate document, so wrapping and tab stops must stay alike in both. Snippets for colours are
 * assembled as styled text, which copyCode puts on the pasteboard as HTML and as plain text.
 */
#include "PlimoApp/UI/Dashboard/Inspectors/CodeSnippets.hpp"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Platform/Pasteboard/Pasteboard.hpp"
#include "Platform/Pasteboard/PasteboardItem.hpp"
#include "PlimoCore/Logging/Logger.hpp"
#include "PlimoCore/Models/Catalog/Color.hpp"
#include "PlimoCore/Models/General/MetaKey.hpp"
#include "PlimoCore/Session/Session.hpp"
#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "PlimoApp/Extensions/StyledTextConversion.hpp"
#include "PlimoApp/Extensions/TextConversion.hpp"
#include "PlimoApp/PUIKit/AccentTeritaryButton.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ActionMenuItem.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/UIClock.hpp"
#include "PlimoApp/PUIKit/VQIconButton.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/Pasteboard/QtPasteboard.hpp"
#include "PlimoApp/UI/CollectionViewCells/CodeSnippetCell.hpp"
#include "PlimoApp/UI/Dashboard/Inspectors/InspectorListView.hpp"

namespace plimo::app {

namespace {

constexpr std::string_view kHTMLPasteboardType = "public.html";
constexpr int kCodeIconSide = 16;

// The Android row has one fixed language, so there is no preference to store; the empty result
// makes choose ignore that row.
std::optional<PreferenceKey> codePreferenceKey(CodeRow row) {
    switch (row) {
    case CodeRow::apple: return PreferenceKey::appleLanguageColor;
    case CodeRow::web: return PreferenceKey::webLanguageColor;
    case CodeRow::android: return std::nullopt;
    }
    return std::nullopt;
}

QString codeIconName(CodeRow row) {
    switch (row) {
    case CodeRow::apple: return QStringLiteral("code_apple");
    case CodeRow::android: return QStringLiteral("code_android");
    case CodeRow::web: return QStringLiteral("code_web");
    }
    return {};
}

// Code indents by tabs: four spaces of the code font each.
double codeTabStop() { return QFontMetricsF(style::codeFont()).horizontalAdvance(QStringLiteral("    ")); }

// Shows `code` run by run, each in its own font and colour.
void showStyledCode(QPlainTextEdit& view, const StyledText& code) {
    // The row is as high as the code: the view never scrolls.
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // codeRowHeight sets the same wrap mode and tab stop; a change to one alone would make rows
    // too high or cut the code off.
    view.setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    view.setTabStopDistance(codeTabStop());
    view.clear();
    QTextCursor cursor(view.document());
    const std::string& text = code.text();
    for (const StyledText::Run& run : code.runs()) {
        // Run ranges count bytes of the UTF-8 text, so each slice is cut before it is converted.
        // Cutting the QString instead would drift after the first non-ASCII character: "é" is two
        // bytes but one QChar.
        cursor.insertText(QString::fromUtf8(text.data() + run.range.location, qsizetype(run.range.length)),
                          toCharFormat(run.attributes));
    }
    view.moveCursor(QTextCursor::Start);
}

void showPlainCode(QPlainTextEdit& view, const QString& text, const StyledText::Attributes& attributes) {
    showStyledCode(view, StyledText(text.toStdString(), attributes));
}

}  // namespace

// A language keeps the value it had when there is no session, nothing is stored, or the stored
// text names no known language.
void PreferredCodeLanguages::load() {
    const std::shared_ptr<Session> session = Session::current();
    if (!session) {
        return;
    }
    const auto read = [&session](PreferenceKey key, CodeLanguage& language) {
        if (const std::optional<std::string> stored = session->preference(key)) {
            if (const std::optional<CodeLanguage> known = codeLanguageFromRawValue(*stored)) {
                language = *known;
            }
        }
    };
    read(PreferenceKey::appleLanguageColor, apple);
    read(PreferenceKey::webLanguageColor, web);
}

// The Android row must be turned away before the assignment, which treats every row other than
// apple as web. Without a session the choice still holds in this object but is not stored.
void PreferredCodeLanguages::choose(CodeRow row, CodeLanguage language) {
    const std::optional<PreferenceKey> key = codePreferenceKey(row);
    if (!key) {
        return;
    }
    (row == CodeRow::apple ? apple : web) = language;
    if (const std::shared_ptr<Session> session = Session::current()) {
        session->set(rawValue(language), *key);
    }
}

CodeLanguage PreferredCodeLanguages::language(CodeRow row) const {
    switch (row) {
    case CodeRow::apple: return apple;
    case CodeRow::web: return web;
    case CodeRow::android: return CodeLanguage::AndroidResource;
    }
    // Reached only by a value outside the enumerators. As the switch has no default, a compiler
    // can warn when a new row lacks its case.
    return CodeLanguage::AndroidResource;
}

// Checks the range before the cast, so -1 and kCodeRowCount itself give no row instead of an
// invalid enumerator.
std::optional<CodeRow> codeRow(int item) {
    if (item < 0 || item >= kCodeRowCount) {
        return std::nullopt;
    }
    return static_cast<CodeRow>(item);
}

bool isObjectiveC(CodeLanguage language) {
    return language == CodeLanguage::IOSObjC || language == CodeLanguage::OSXObjC;
}

// The type button opens a choice of language, which the Android row does not have, so it is hidden
// there. A null `code` shows the word "Error" in place of a snippet.
void configureCodeCell(CodeSnippetCell& cell, CodeRow row, CodeLanguage language, const StyledText* code) {
    cell.typeButton()->setVisible(row != CodeRow::android);
    cell.typeButton()->setTitle(toQString(name(language)));
    cell.imageView()->setIcon(codeIconName(row), QSize(kCodeIconSide, kCodeIconSide));
    cell.saveButton()->setIcon(QStringLiteral("clipboard"), QSize(16, 16));
    cell.saveButton()->setToolTip(QStringLiteral("Copy"));
    cell.saveButton()->show();
    if (code != nullptr) {
        showStyledCode(*cell.textView(), *code);
    } else {
        cell.textView()->setPlainText(QStringLiteral("Error"));
    }
    cell.cellView()->update();
}

// Without CSS there is nothing to copy, so the copy button is hidden and a message in the
// punctuation style takes the code's place.
void configureCSSCell(CodeSnippetCell& cell, const StyledText* css) {
    cell.typeButton()->hide();
    cell.imageView()->setIcon(codeIconName(CodeRow::web), QSize(kCodeIconSide, kCodeIconSide));
    cell.saveButton()->setIcon(QStringLiteral("clipboard"), QSize(16, 16));
    cell.saveButton()->setToolTip(QStringLiteral("Copy"));
    cell.saveButton()->setVisible(css != nullptr);
    if (css != nullptr) {
        showStyledCode(*cell.textView(), *css);
    } else {
        showPlainCode(*cell.textView(), QStringLiteral("CSS unavailable"), codePunctuationAttributes());
    }
}

// Null code takes no height at all, not even `extra`. Otherwise, a layout 41.3 high counts as 42,
// and one 13.2 high is raised to the minimum of 20; `extra` is added after that.
int codeRowHeight(const StyledText* code, int width, int extra) {
    if (code == nullptr) {
        return 0;
    }
    const std::unique_ptr<QTextDocument> document = toTextDocument(*code);
    // A QTextDocument has a margin of its own by default, which would be counted into the height.
    document->setDocumentMargin(0);
    // Wrapped as the cell's text view wraps it: long values break anywhere.
    QTextOption option = document->defaultTextOption();
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTabStopDistance(codeTabStop());
    document->setDefaultTextOption(option);
    // The cell's two side insets are taken off the width. The lower bound of 1 keeps a very narrow
    // list from producing -1, which QTextDocument reads as no wrapping.
    document->setTextWidth(std::max(1, width - 2 * CodeSnippetCell::kSideInset));
    const int used = static_cast<int>(std::ceil(document->documentLayout()->documentSize().height()));
    return std::max(20, used) + extra;
}

// The menu deletes itself when it closes, so a caller that keeps it should hold a QPointer. Each
// item has its own copy of `chosen`, because the items outlive this call. Any row other than apple
// gets the Sass and Less list.
QMenu* makeLanguageMenu(CodeRow row, CodeLanguage current, std::function<void(CodeLanguage)> chosen, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::vector<CodeLanguage> languages =
        row == CodeRow::apple ? std::vector<CodeLanguage>{CodeLanguage::IOSSwift, CodeLanguage::IOSObjC,
                                                          CodeLanguage::OSXSwift, CodeLanguage::OSXObjC}
                              : std::vector<CodeLanguage>{CodeLanguage::Sass, CodeLanguage::Less};
    for (std::size_t index = 0; index < languages.size(); ++index) {
        const CodeLanguage language = languages[index];
        // Index 2 is the first OSX entry of the list above, so the two must be changed together.
        if (row == CodeRow::apple && index == 2) {
            menu->addSeparator();  // iOS above, OSX below
        }
        auto* item = new ActionMenuItem(
            toQString(name(language)), [chosen, language](ActionMenuItem&) { chosen(language); }, menu);
        item->setCheckable(true);
        item->setChecked(language == current);
        // The language shown already cannot be chosen again: it would change nothing.
        item->setEnabled(language != current);
        menu->addAction(item);
    }
    return menu;
}

// Closing the previous menu first leaves one code menu open at a time. `shown` becomes null by
// itself once its menu is deleted, and popup returns at once without waiting for a choice.
void popUpCodeMenu(QPointer<QMenu>& shown, QMenu* menu, QWidget& button, QPoint at) {
    if (shown) {
        shown->close();
    }
    shown = menu;
    menu->popup(button.mapToGlobal(at));
}

// The enumerator's value serves as the row number within the section. Nothing happens when the
// section is absent or has too few rows, so no reload is requested for a row that is not there.
void reloadCodeRow(InspectorListView& list, std::optional<int> section, CodeRow row) {
    if (section && static_cast<int>(row) < list.rowCount(*section)) {
        InspectorListBatch batch;
        batch.reloadedRows.push_back({*section, static_cast<int>(row)});
        list.performBatch(batch);
    }
}

// Every variable is followed by a line break, the last one too; no colours give empty code.
StyledText colorVariablesCode(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language) {
    StyledText code;
    for (const std::shared_ptr<Color>& color : colors) {
        code.append(color->colorCodeForLanguage(language, CodeOptions::Variable));
        code.append("\n");
    }
    return code;
}

// For iOS Objective-C the result opens with "@interface MyColors : NSObject", has one "+(UIColor
// *)name;" line for each colour, then "@end" and a blank line before the generated snippet. Other
// languages return the generated snippet alone.
StyledText colorExtensionCode(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language) {
    if (!isObjectiveC(language)) {
        return Color::snippetForColors(colors, language);
    }
    // The framework writes the implementation; the interface that declares its
    // class methods is ours.
    StyledText code;
    code.append("@interface ", codeKeywordAttributes());
    code.append("MyColors : ", codePunctuationAttributes());
    code.append("NSObject \n", codeIdentifierAttributes());
    // Only the two Objective-C languages get this far, so whatever is not iOS is OSX.
    const std::string_view type = language == CodeLanguage::IOSObjC ? "UIColor " : "NSColor ";
    for (const std::shared_ptr<Color>& color : colors) {
        code.append("+(", codePunctuationAttributes());
        code.append(type, codeIdentifierAttributes());
        code.append("*)", codePunctuationAttributes());
        code.append(color->variableName(language), codePunctuationAttributes());
        code.append(";", codePunctuationAttributes());
        code.append("\n");
    }
    code.append("@end\n\n", codeKeywordAttributes());
    code.append(Color::snippetForColors(colors, language));
    return code;
}

// Both forms go into one item, so the receiving program can take the styled or the plain one. The
// item is complete before the clipboard is cleared, and a refused write is only logged.
void copyCode(const StyledText& code, Pasteboard& pasteboard) {
    PasteboardItem item;
    item.setString(kHTMLPasteboardType, toTextDocument(code)->toHtml().toStdString());
    item.setString(kPasteboardTypeString, code.text());
    pasteboard.clearContents();
    if (!pasteboard.writeItems({std::move(item)})) {
        Logger::warning("The clipboard refused the code");
    }
}

void copyCode(const StyledText& code) { copyCode(code, QtPasteboard::general()); }

// The button's picture is emptied while the checkmark shows, so a second click in that time
// returns early. Otherwise it would keep the empty picture and restore that.
void showCopyFeedback(VQButton& button) {
    auto* iconButton = qobject_cast<VQIconButton*>(&button);
    if (iconButton == nullptr || iconButton->image().isNull()) {
        return;
    }
    const QImage kept = iconButton->image();
    iconButton->setImage(QImage());
    iconButton->setIcon(VQIconType::checkmark, true);
    UIClock::current().singleShot(kCopyFeedbackSeconds, iconButton,
                                  [button = QPointer<VQIconButton>(iconButton), kept] {
                                      // The button may be deleted before the time is up, for
                                      // example with its inspector, so the pointer is checked
                                      // first.
                                      if (button) {
                                          button->setImage(kept);
                                          button->setIcon(VQIconType::none, false);
                                          button->setEnabled(!button->autoDisable());
                                      }
                                  });
}

}  // namespace plimo::app
