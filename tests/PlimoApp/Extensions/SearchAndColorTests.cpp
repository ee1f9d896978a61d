/*
 * Checks small helpers behind lists and input: search ranking, the order of kits and colours,
 * colour text and contrast, mouse and key events, regular expressions and the theme built from a
 * space's settings. The tests are independent of each other and call the helpers directly, with
 * events built by hand instead of sent through a window.
 */
#include <QKeyEvent>
#include <QMouseEvent>
#include <algorithm>
#include <random>

#include <gtest/gtest.h>

#include "PlimoApp/Extensions/ColorOrder.hpp"
#include "PlimoApp/Extensions/EventExtensions.hpp"
#include "PlimoApp/Extensions/RegexExtensions.hpp"
#include "PlimoApp/Extensions/SearchScore.hpp"
#include "PlimoApp/PUIKit/ColorExtensions.hpp"
#include "PlimoApp/PUIKit/KeyCommand.hpp"
#include "PlimoApp/PUIKit/SpaceTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"

namespace plimo::app {
namespace {

TEST(SearchScore, RanksEqualPrefixWordAndContainedNames) {
    // The scores fit a whole-number rank plus one over the difference in length. Kitchen starts
    // with kit and is 4 letters longer, so 3 + 1/4; My kit has it at a word start and is 3 longer,
    // so 2 + 1/3. Icons does not match but still gets 1/2 for 2 extra letters, while Tik, of equal
    // length, gets 0.
    const std::vector<std::pair<const char*, double>> cases{
        {"Kit", 4}, {"Kitchen", 3.25}, {"My kit", 2 + 1.0 / 3}, {"Toolkit", 1.25}, {"Icons", 0.5}, {"Tik", 0}};
    for (const auto& [name, score] : cases) {
        EXPECT_NEAR(searchScore(QString::fromUtf8(name), QStringLiteral("kit")), score, 1e-9) << name;
    }
    EXPECT_NEAR(searchScore(QStringLiteral("a  b"), QStringLiteral("b")), 2 + 1.0 / 3, 1e-9);
    // A tab does not begin a word as a space does, so b ranks as merely contained: 1, plus 1/2 for
    // two extra characters.
    EXPECT_NEAR(searchScore(QStringLiteral("a\tb"), QStringLiteral("b")), 1 + 1.0 / 2,
                1e-9);  // no word start
}

TEST(KitSearchOrder, SortsByScoreThenUseThenName) {
    const Date yesterday{std::chrono::microseconds(1'700'000'000'000'000)};
    std::vector<KitSortEntry> kits{{"Basic UI", {}}, {"UI Kit", {}}, {"UI", {}}, {"ui kit", yesterday}};
    // The spaces around the query must not count, or UI would not be an equal match. The two kits
    // named ui kit tie on score, so the one with a use date goes first; Basic UI has the query
    // only at its second word.
    std::sort(kits.begin(), kits.end(), KitSearchOrder(QStringLiteral("  ui ")));
    std::vector<QString> names;
    for (const auto& kit : kits) {
        names.push_back(kit.name);
    }
    EXPECT_EQ(names, (std::vector<QString>{"UI", "ui kit", "UI Kit", "Basic UI"}));  // used before unused
    // With an empty query Basic UI leads though it was never used, so a use date does not lift ui
    // kit here.
    std::sort(kits.begin(), kits.end(), KitSearchOrder(QString()));
    EXPECT_EQ(kits.front().name, QStringLiteral("Basic UI"));
}

TEST(ColorOrder, IsATotalOrderWithGreysFirst) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> percent(0, 100);
    std::vector<std::pair<float, float>> colors{{0, 80}, {0, 20}};
    for (int i = 0; i < 200; ++i) {
        // Every tenth colour gets 0 as its first value, so greys are also compared with one
        // another and not only with colours.
        colors.emplace_back(i % 10 == 0 ? 0 : percent(random), percent(random));
    }
    auto before = [](const auto& a, const auto& b) { return colorSortsBefore(a.first, a.second, b.first, b.second); };
    // std::sort needs a strict order: nothing before itself, and no two values each before the
    // other. Without that its behaviour is undefined, so all pairs are tried before the sort
    // below.
    for (const auto& a : colors) {
        EXPECT_FALSE(before(a, a));
        for (const auto& b : colors) {
            EXPECT_FALSE(before(a, b) && before(b, a));
            if (!before(a, b) && !before(b, a)) {
                EXPECT_EQ(a, b);  // incomparable only when equal: a total order
            }
        }
    }
    std::sort(colors.begin(), colors.end(), before);
    EXPECT_EQ(colors[0].first, 0);
    // Greys run from dark to light, the reverse of the colours within one band below.
    EXPECT_LT(colors[0].second, colors[1].second);
    EXPECT_TRUE(colorSortsBefore(50, 90, 50, 85));  // same bands: brighter first
    EXPECT_TRUE(colorSortsBefore(90, 30, 10, 70));  // lower brightness band first
}

TEST(ColorText, HexAndContrast) {
    EXPECT_EQ(hexString(Qt::red), QStringLiteral("FF0000"));
    EXPECT_EQ(hexDisplayString(Qt::red), QStringLiteral("#FF0000"));
    const QColor halfRed = QColor::fromRgbF(1, 0, 0, 0.5f);
    // Half of 255 is 127.5, which rounds to 128, or 80 in hex. An opaque colour is displayed as
    // six digits, a translucent one as rgba text.
    EXPECT_EQ(hexRGBAString(halfRed), QStringLiteral("FF000080"));
    EXPECT_EQ(hexDisplayString(halfRed), rgbaString(halfRed));
    EXPECT_TRUE(hexDisplayString(halfRed).startsWith(QStringLiteral("rgba(")));
    EXPECT_EQ(contrastingTextColor(Qt::black), QColor(Qt::white));
    EXPECT_EQ(contrastingTextColor(Qt::white), style::iconColor());
    // This pair brackets the switch: a grey of 0.6 takes the dark icon colour, 0.59 still takes
    // white.
    EXPECT_EQ(contrastingTextColor(QColor::fromRgbF(0.6f, 0.6f, 0.6f)), style::iconColor());
    EXPECT_EQ(contrastingTextColor(QColor::fromRgbF(0.59f, 0.59f, 0.59f)), QColor(Qt::white));
    EXPECT_EQ(contrastingTextColor(Qt::yellow), style::iconColor());  // luminance, not an average
}

TEST(Events, MouseClicksCharactersAndKeyCommands) {
    auto mouse = [](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
        return QMouseEvent(type, QPointF(1, 1), QPointF(1, 1), button, held, Qt::NoModifier);
    };
    EXPECT_TRUE(isMouseClick(mouse(QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton)));
    EXPECT_TRUE(isMouseClick(mouse(QEvent::MouseButtonRelease, Qt::RightButton, Qt::NoButton)));
    EXPECT_TRUE(isMouseClick(mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton)));
    // A move event names no button of its own, so a drag shows only in the held buttons. With the
    // middle button the drag and the release count as clicks, the press does not.
    EXPECT_TRUE(isMouseClick(mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton)));
    EXPECT_FALSE(isMouseClick(mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton)));
    EXPECT_FALSE(isMouseClick(mouse(QEvent::MouseMove, Qt::NoButton, Qt::NoButton)));
    EXPECT_FALSE(isMouseClick(QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"))));

    // The key code is the same for every text, so only the characters can decide the match.
    auto key = [](const char* text) {
        return QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString::fromUtf8(text));
    };
    EXPECT_TRUE(charactersMatch(key("e"), QStringLiteral("e")));
    EXPECT_FALSE(charactersMatch(key("ee"), QStringLiteral("e")));
    // Order does not matter, but a repeated character does: ee fails against e above.
    EXPECT_TRUE(charactersMatch(key("ba"), QStringLiteral("ab")));
    EXPECT_FALSE(charactersMatch(key("c"), QStringLiteral("ab")));
    EXPECT_FALSE(charactersMatch(key(""), QStringLiteral("ab")));

    const std::vector<std::tuple<int, Qt::KeyboardModifiers, KeyCommand>> keys{
        {Qt::Key_Up, Qt::NoModifier, KeyCommand::up},
        {Qt::Key_Left, Qt::ShiftModifier, KeyCommand::shiftLeft},
        {Qt::Key_Tab, Qt::NoModifier, KeyCommand::tab},
        {Qt::Key_Backtab, Qt::ShiftModifier, KeyCommand::backtab},
        {Qt::Key_Enter, Qt::KeypadModifier, KeyCommand::returnKey},
        {Qt::Key_Escape, Qt::NoModifier, KeyCommand::escape},
        {Qt::Key_A, Qt::ControlModifier, KeyCommand::other}};
    for (const auto& [code, modifiers, command] : keys) {
        EXPECT_EQ(keyCommand(QKeyEvent(QEvent::KeyPress, code, modifiers)), command) << code;
    }
    EXPECT_TRUE(hasCommandModifier(Qt::ControlModifier));
}

TEST(Regex, MatchesAtStartAndRemovesInUtf16Units) {
    const QRegularExpression numbered(QStringLiteral("\\d\\.\\s*"));
    EXPECT_TRUE(matchesAtStart(numbered, QStringLiteral("1. Milk")));
    EXPECT_EQ(removingFirstMatch(numbered, QStringLiteral("1. Milk")), QStringLiteral("Milk"));
    // The pattern does match here, at index 4, but only a match at index 0 counts as being at the
    // start.
    EXPECT_FALSE(matchesAtStart(numbered, QStringLiteral("Buy 1. Milk 2. Eggs")));
    EXPECT_EQ(removingFirstMatch(numbered, QStringLiteral("Buy 1. Milk 2. Eggs")), QStringLiteral("Buy Milk 2. Eggs"));
    // The literal is split because a hex escape takes in every hex digit after it and would
    // swallow the 1.
    const QString emoji = QString::fromUtf8(
        "\xF0\x9F\x98\x80"
        "1. x");
    // The emoji lies outside the basic plane and takes two UTF-16 units, so the match starts at 2.
    // Removal has to count in the same units to leave the pair whole.
    EXPECT_EQ(numbered.match(emoji).capturedStart(), 2);
    EXPECT_EQ(removingFirstMatch(numbered, emoji), QString::fromUtf8("\xF0\x9F\x98\x80"
                                                                     "x"));
    EXPECT_FALSE(matchesAtStart(QRegularExpression(QStringLiteral(".")), QString()));
    EXPECT_EQ(removingFirstMatch(numbered, QString()), QString());
}

TEST(SpaceTheme, CustomColoursOnlyWhenActiveAndComplete) {
    const Scope::Theme complete{{"active", "TRUE"},
                                {"primary_color", "#112233"},
                                {"primary_color_dark", "#010203"},
                                {"primary_color_light", "#AABBCC"}};
    const PlimoTheme custom = makeTheme(complete);
    EXPECT_EQ(custom.primary().base, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(custom.primary().disabled, QColor(0xAA, 0xBB, 0xCC));
    EXPECT_EQ(custom.primary().tint, QColor(Qt::white));
    EXPECT_EQ(custom.secondary(), PlimoTheme::ColorSet::grey());
    // Works on a copy of the complete theme, so each case differs from it in one key only.
    auto with = [&](const char* key, nlohmann::json value) {
        Scope::Theme theme = complete;
        theme[key] = std::move(value);
        return makeTheme(theme).primary();
    };
    // The tint is optional: missing or unreadable, it becomes white. An unreadable light colour,
    // by contrast, drops the custom primary set altogether, as checked below.
    EXPECT_EQ(with("primary_color_tint", "zz").tint, QColor(Qt::white));
    EXPECT_EQ(with("primary_color_tint", "#000").tint, QColor(Qt::black));
    const auto defaults = PlimoTheme::ColorSet::defaultPrimary();
    // The text yes does not activate the theme although TRUE does; of the numbers, 0 is off and 2
    // is on.
    EXPECT_EQ(with("active", "yes"), defaults);
    EXPECT_EQ(with("active", 0), defaults);
    EXPECT_EQ(with("active", 2).base, QColor(0x11, 0x22, 0x33));
    EXPECT_EQ(with("primary_color_light", "not a colour"), defaults);
    Scope::Theme inactive = complete;
    inactive.erase("active");
    EXPECT_EQ(makeTheme(inactive).primary(), defaults);
    EXPECT_EQ(makeTheme(std::nullopt).primary(), defaults);
}

}  // namespace
}  // namespace plimo::app
