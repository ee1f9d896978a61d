// Screen cases of the style constants (colours and fonts) and of the default and
// a custom theme's button looks.
#include <QGridLayout>
#include <QLabel>

#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/VQView.hpp"
#include "tools/screens/ScreenCase.hpp"

namespace plimo::app::screens {
namespace {

// Builds the widgets for two groups of screen cases: the raw style constants, and the looks a
// theme gives its buttons. Each builder makes a parentless root widget with a grid, fills it and
// hands it to the caller, while every swatch, button and text gets a parent and so is freed with
// the root. Text passes through one helper that sets font and colour. The two theme cases share
// one builder and differ only in the theme passed in, so a change to the board shows in both. The
// registrar at the end ties each builder to a group, a name and a picture size.
QLabel* label(const QString& text, const QFont& font, const QColor& colour, QWidget* parent) {
    auto* result = new QLabel(text, parent);
    result->setFont(font);
    QPalette palette = result->palette();
    palette.setColor(QPalette::WindowText, colour);
    result->setPalette(palette);
    return result;
}

std::unique_ptr<QWidget> colours() {
    auto root = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(root.get());
    grid->setContentsMargins(16, 16, 16, 16);
    // Pointers keep the table from copying colours, and this works only while each accessor
    // returns a reference to a lasting object.
    const std::pair<const char*, const QColor*> entries[] = {
        {"overlay", &style::overlayColor()},     {"banner", &style::bannerColor()},
        {"line", &style::lineColor()},           {"translucentFill", &style::translucentFillColor()},
        {"darkText", &style::darkTextColor()},   {"mediumText", &style::mediumTextColor()},
        {"lightText", &style::lightTextColor()}, {"icon", &style::iconColor()},
        {"lightIcon", &style::lightIconColor()}, {"darkFill", &style::darkFillColor()},
        {"fill", &style::fillColor()},           {"lightFill", &style::lightFillColor()},
        {"accent", &style::accentColor()},       {"accentHover", &style::accentHoverColor()},
        {"info", &style::infoColor()},           {"infoHover", &style::infoHoverColor()},
        {"error", &style::errorColor()},
    };
    int index = 0;
    for (const auto& [name, colour] : entries) {
        auto* swatch = new VQView(root.get());
        swatch->setFixedSize(32, 24);
        swatch->setBackgroundColor(*colour);
        swatch->setBorderWidth(1);
        // The border takes the line colour, so the "line" swatch, filled with that same colour,
        // shows no edge of its own.
        swatch->setBorderColor(style::lineColor());
        swatch->setCornerRadius(style::defaultCornerRadius);
        swatch->setUseLayer(true);
        // Nine entries go down before the next pair of columns starts, a swatch beside its name.
        // Entry 8, "lightIcon", lands in row 8, column 0; entry 9, "darkFill", in row 0, column 2;
        // the last, entry 16, in row 7, column 2.
        const int row = index % 9;
        const int column = (index / 9) * 2;
        grid->addWidget(swatch, row, column);
        grid->addWidget(label(QString::fromLatin1(name), style::defaultFont(), style::darkTextColor(), root.get()), row,
                        column + 1);
        ++index;
    }
    return root;
}

std::unique_ptr<QWidget> fonts() {
    auto root = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(root.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->addWidget(label(QStringLiteral("defaultBoldFont: Kit settings"), style::defaultBoldFont(),
                          style::darkTextColor(), root.get()),
                    0, 0);
    grid->addWidget(label(QStringLiteral("defaultFont: Notes about this asset"), style::defaultFont(),
                          style::darkTextColor(), root.get()),
                    1, 0);
    // The three code samples take both font and colour from one attribute set, unlike the two rows
    // above, which pair a font with the dark text colour.
    grid->addWidget(label(QStringLiteral("let"), style::codeKeywordAttributes().font,
                          style::codeKeywordAttributes().foreground, root.get()),
                    2, 0);
    grid->addWidget(label(QStringLiteral("color = UIColor(red: 1.0, green: 0.38)"), style::codeTextAttributes().font,
                          style::codeTextAttributes().foreground, root.get()),
                    3, 0);
    grid->addWidget(label(QStringLiteral("NSColor"), style::codeTypeAttributes().font,
                          style::codeTypeAttributes().foreground, root.get()),
                    4, 0);
    return root;
}

std::unique_ptr<QWidget> buttons(const PlimoTheme& theme) {
    auto root = std::make_unique<QWidget>();
    auto* grid = new QGridLayout(root.get());
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setHorizontalSpacing(12);
    const std::pair<ThemeStyle, const char*> styles[] = {
        {ThemeStyle::primary, "Primary"}, {ThemeStyle::secondary, "Secondary"}, {ThemeStyle::plain, "Plain"}};
    const std::pair<ThemeState, const char*> states[] = {
        {ThemeState::normal, "normal"}, {ThemeState::hover, "hover"}, {ThemeState::disabled, "disabled"}};
    int row = 0;
    for (const auto& [themeStyle, styleName] : styles) {
        int column = 0;
        for (const auto& [state, stateName] : states) {
            const ButtonStyle look = theme.buttonStyle(themeStyle, state);
            auto* button = new VQView(root.get());
            button->setFixedSize(150, 28);
            button->setBackgroundColor(look.background);
            button->setCornerRadius(look.cornerRadius);
            // The title is a child of the button and not in the grid, so no layout places it. The
            // geometry below must repeat the button's 150 by 28 for the text to sit in the middle.
            // A look without a font of its own falls back to the theme's default font.
            auto* title = label(QStringLiteral("%1 %2").arg(QLatin1String(styleName), QLatin1String(stateName)),
                                look.font.value_or(theme.font()), look.tint, button);
            title->setAlignment(Qt::AlignCenter);
            title->setGeometry(0, 0, 150, 28);
            grid->addWidget(button, row, column++);
        }
        ++row;
    }
    // The row counter stands at 3 after the three styles, so the font samples follow straight
    // below. Steps 0 to 2 fill row 3 and steps 3 to 5 fill row 4; odd steps pass true as the
    // font's second argument.
    for (int step = 0; step < 6; ++step) {
        grid->addWidget(
            label(QStringLiteral("Aa %1").arg(step), theme.font(step, step % 2 == 1), theme.darkText(), root.get()),
            row, step % 3);
        if (step % 3 == 2) {
            ++row;
        }
    }
    return root;
}

// The temporary theme lives until the call returns, which is long enough because the builder reads
// it only while filling the board.
std::unique_ptr<QWidget> defaultTheme() { return buttons(PlimoTheme::makeDefault()); }

std::unique_ptr<QWidget> customTheme() {
    const PlimoTheme::ColorSet teal{QColor(0x1A, 0x9E, 0x8F), QColor(0x12, 0x70, 0x66), QColor(0xBF, 0xE6, 0xE1),
                                    QColor(0xFF, 0xF8, 0xE1)};
    return buttons(PlimoTheme(teal, PlimoTheme::ColorSet::grey()));
}

// Built during static initialisation, before a QApplication can exist, so the entries pass
// functions and not finished widgets.
const ScreenCaseRegistrar registrar({
    {QStringLiteral("style-constants"), QStringLiteral("colours"), QSize(360, 330), colours},
    {QStringLiteral("style-constants"), QStringLiteral("fonts"), QSize(360, 170), fonts},
    {QStringLiteral("theme"), QStringLiteral("default-theme-buttons"), QSize(530, 240), defaultTheme},
    {QStringLiteral("theme"), QStringLiteral("custom-theme-buttons"), QSize(530, 240), customTheme},
});

}  // namespace
}  // namespace plimo::app::screens
