// Small services shared by the plug-in and offered to the script half: words,
// colour texts, the clipboard format of copied design objects, images of the
// plug-in's resources, a menu item with an identifier, and styled text runs.
#pragma once

#include <QAction>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMessageBox>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

class QWidget;

namespace skp {

// `word` for a count of 1, otherwise `word` + "s".
std::string pluralize(const std::string& word, long long count);

// A copy of `list` without its first element.
template <typename T>
std::vector<T> arrayByRemovingFirst(const std::vector<T>& list) {
    return list.empty() ? std::vector<T>() : std::vector<T>(list.begin() + 1, list.end());
}

// `text` without white space and line breaks at both ends.
std::string trimString(const std::string& text);
// "%f,%f,%f,%f" of red, green, blue and alpha.
std::string rgbaFromColor(const QColor& color);
// "#RRGGBB" (halves rounded away from zero), then " NN.NN%" when alpha is below 1.
std::string hexStringFromColor(const QColor& color);
// The colour of {"hue", "saturation", "brightness", "alpha"}: the hue over
// `hueRange`, the others over `partRange` (a document's colours are fractions,
// Plimo's give degrees and percent). Missing or wrong parts count as 0.
QColor colorFromHSB(const nlohmann::json& color, double hueRange, double partRange);

// Adds {"layers", "symbols"} as compact JSON under the clipboard format of copied
// design objects, keeping every other format on the clipboard.
void addSymbolsToPasteboard(const nlohmann::json& symbols, const nlohmann::json& layers);

// An image of the plug-in's resources (":/SKPlimoPlugin/<name>.svg" or ".png");
// a null icon when there is none.
QIcon imageNamed(const std::string& name);

// The folder "SKPlimoPlugin_Debug" in the user's desktop folder, where the script
// half may write what it logs in debug mode (the plug-in writes nothing there).
std::filesystem::path debugLogPath();
// The colour of separator lines: the theme's text colour at a tenth of its
// strength, so it reads on light and dark windows alike.
QColor borderColor();

// An alert: `title` in bold as its message and as its window's title, `message`
// below, as a sheet over `window` (a window of its own without one). It is wide
// enough for a window manager to show the whole title beside its buttons, and
// deletes itself once closed. The caller adds buttons (none gives "OK") and opens it.
QMessageBox* makeAlert(QMessageBox::Icon icon, const QString& title, const QString& message, QWidget* window);

// Layout shortcuts.
void setWidthConstraint(QWidget& widget, int width);
void setHeightConstraint(QWidget& widget, int height);

// A menu item carrying a version identifier, with a blank 1 x 18 image that sets
// the row height.
class SKPMenuItem : public QAction {
    Q_OBJECT
public:
    SKPMenuItem(const QString& title, std::string identifier, QObject* parent = nullptr);
    const std::string& versionIdentifier() const { return versionIdentifier_; }

private:
    std::string versionIdentifier_;
};

// One run of styled text: its colour (dark grey unless set), its font (the
// system font at 13 points unless set) and whether it slants.
struct StringSpec {
    std::string content;
    std::optional<QColor> color;
    std::optional<QFont> font;
    bool italic = false;

    // The system font at 13 points, bold when asked, in `color` (none: the default).
    static StringSpec specWithContent(std::string content, bool bold = false);
    static StringSpec specWithContent(std::string content, std::optional<QColor> color, bool bold);
    static StringSpec specWithContent(std::string content, std::optional<QColor> color, std::optional<QFont> font);
    QColor foreground() const { return color.value_or(QColor::fromRgbF(0.16f, 0.16f, 0.16f, 1.0f)); }
    QFont resolvedFont() const;
    // The runs as rich text for a label.
    static QString stringWithSpecs(const std::vector<StringSpec>& specs);
    // `text` as one run of the default look.
    static QString stringWithSpecContent(const std::string& text);
};

}  // namespace skp
