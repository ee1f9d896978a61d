// What the two asset inspectors share about colour code: the three code rows
// (Apple, Android, web) and the languages they show, the user's stored choice of
// Apple and web language, the language pop-up, the measured row heights, the
// texts the Apple copy commands assemble, copying code as rich text, and the
// check mark a copy button shows for a second. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "PlimoCore/Colors/ColorCode.hpp"
#include "PlimoCore/Utilities/StyledText.hpp"

#include <QPointer>

class QMenu;
class QPoint;
class QWidget;

namespace plimo {
class Color;
class Pasteboard;
}  // namespace plimo

namespace plimo::app {

class CodeSnippetCell;
class InspectorListView;
class VQButton;

// The rows of a colour code section, in order.
enum class CodeRow { apple = 0, android = 1, web = 2 };
inline constexpr int kCodeRowCount = 3;

// The Apple and web languages an inspector shows. Each inspector keeps its own
// copy: it reads the stored choice when it is made and stores every choice.
struct PreferredCodeLanguages {
    CodeLanguage apple = CodeLanguage::IOSSwift;
    CodeLanguage web = CodeLanguage::Sass;

    // Takes the current session's stored choices; a missing session, a missing
    // value or one that names no language keeps the present one.
    void load();
    // Sets the language of `row` (Apple or web) and stores it when a session is
    // current. The Android row has no choice: nothing happens.
    void choose(CodeRow row, CodeLanguage language);
    // The language of `row`: the chosen Apple or web one, Android for the Android row.
    CodeLanguage language(CodeRow row) const;
};

// The row of item `item`, or none beyond the three rows.
std::optional<CodeRow> codeRow(int item);
bool isObjectiveC(CodeLanguage language);

// Fills `cell` for `row`: icon, language button (hidden for Android), the code
// (or "Error" without it) and the copy button's clipboard image.
void configureCodeCell(CodeSnippetCell& cell, CodeRow row, CodeLanguage language, const StyledText* code);
// Fills `cell` with a style's CSS: the web icon, no language button; without CSS
// the text "CSS unavailable" and no copy button.
void configureCSSCell(CodeSnippetCell& cell, const StyledText* css);

// The height of a code row `width` wide (one column): the text's height laid out
// between the cell's side insets (at least 20) plus `extra`; 0 without a text.
int codeRowHeight(const StyledText* code, int width, int extra);

// The language pop-up of `row`: the four Apple languages (a separator between
// iOS and OSX) or Sass and Less. The current language is checked and disabled;
// choosing another calls `chosen`. The menu deletes itself when closed.
QMenu* makeLanguageMenu(CodeRow row, CodeLanguage current, std::function<void(CodeLanguage)> chosen, QWidget* parent);

// Shows `menu` at `at` in `button`, closing the menu `shown` held; `shown` then holds it.
void popUpCodeMenu(QPointer<QMenu>& shown, QMenu* menu, QWidget& button, QPoint at);
// Shows code row `row` of the code section `section` of `list` anew, when it shows.
void reloadCodeRow(InspectorListView& list, std::optional<int> section, CodeRow row);

// The "Copy as Variables" text: each colour's variable declaration in `language`,
// each followed by a line break (nothing for no colours).
StyledText colorVariablesCode(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language);
// The "Copy Extension" text: for a Swift language the framework's block of all
// colours; for Objective-C an interface "MyColors" declaring one class method per
// colour ("UIColor" on iOS, "NSColor" on OSX) followed by that block.
StyledText colorExtensionCode(std::span<const std::shared_ptr<Color>> colors, CodeLanguage language);

// Clears `pasteboard` and puts `code` on it as HTML and plain text; a refused
// write is only logged.
void copyCode(const StyledText& code, Pasteboard& pasteboard);
// The same onto the application's clipboard.
void copyCode(const StyledText& code);

// A copy button that shows an image swaps it for a check mark for one second,
// then shows the image again; a button without an image shows nothing.
void showCopyFeedback(VQButton& button);
inline constexpr double kCopyFeedbackSeconds = 1.0;

}  // namespace plimo::app
