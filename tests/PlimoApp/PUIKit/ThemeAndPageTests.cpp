/*
 * Pins down the values and rules that the kit's theme, style constants, page descriptions and
 * pages give their callers. The theme tests read colours and fonts from a default PlimoTheme, then
 * swap the current theme of the shared ThemeManager and put the default back. The rest cover how a
 * PageDescription stores its info and compares, and how often a Page's hooks run over repeated
 * shows.
 */
#include <QSignalSpy>
#include <unordered_set>

#include <gtest/gtest.h>

#include "PlimoApp/Extensions/ColorConversion.hpp"
#include "PlimoApp/PUIKit/Page.hpp"
#include "PlimoApp/PUIKit/PlimoTheme.hpp"
#include "PlimoApp/PUIKit/StyleConstants.hpp"
#include "PlimoApp/PUIKit/ThemeManager.hpp"

namespace plimo::app {
namespace {

TEST(Theme, AnswersColoursFontsAndButtonStylesByStyleAndState) {
    const PlimoTheme theme = PlimoTheme::makeDefault();
    EXPECT_EQ(theme.primaryColor(), QColor(255, 97, 97));
    EXPECT_EQ(theme.secondaryColor(), greyColor(0.95));
    struct Case {
        ThemeStyle style;
        ThemeState state;
        QColor background;
        QColor tint;
    };
    // In the plain style the state changes the tint over a transparent background, while the
    // primary style carries the same hover red in its background under a white tint. The secondary
    // style keeps its tint and only lightens the background when disabled, from 0.95 to 0.98.
    const std::vector<Case> cases{
        {ThemeStyle::plain, ThemeState::disabled, Qt::transparent, QColor(250, 218, 217)},
        {ThemeStyle::plain, ThemeState::hover, Qt::transparent, QColor(207, 74, 74)},
        {ThemeStyle::plain, ThemeState::normal, Qt::transparent, QColor(255, 97, 97)},
        {ThemeStyle::primary, ThemeState::hover, QColor(207, 74, 74), Qt::white},
        {ThemeStyle::secondary, ThemeState::normal, greyColor(0.95), greyColor(0.16)},
        {ThemeStyle::secondary, ThemeState::disabled, greyColor(0.98), greyColor(0.16)},
    };
    for (const Case& c : cases) {
        const ButtonStyle style = theme.buttonStyle(c.style, c.state);
        EXPECT_EQ(style.background, c.background);
        EXPECT_EQ(style.tint, c.tint);
        EXPECT_EQ(style.cornerRadius, 2);
        EXPECT_FALSE(style.border.has_value());
    }
    // The first argument is a step on a scale, not a size: step 0 gives 9 pixels and step 5 gives
    // 36. pixelSize() is -1 for a font sized in points, so these fonts must be set in pixels.
    EXPECT_EQ(theme.font(0, true).pixelSize(), 9);
    EXPECT_TRUE(theme.font(0, true).bold());
    EXPECT_EQ(theme.font(5, false).pixelSize(), 36);
    EXPECT_FALSE(theme.font(5, false).bold());
    EXPECT_EQ(theme.buttonFont(ThemeStyle::plain).pixelSize(), 11);
    EXPECT_EQ(theme.buttonFont(ThemeStyle::primary).pixelSize(), 13);
}

TEST(Theme, ManagerAnnouncesANewCurrentTheme) {
    auto& manager = ThemeManager::shared();
    // The spy must be listening before setCurrent(), or the signal would go uncounted.
    QSignalSpy changed(&manager, &ThemeManager::themeChanged);
    PlimoTheme::ColorSet custom = PlimoTheme::ColorSet::defaultPrimary();
    custom.base = Qt::blue;
    manager.setCurrent(PlimoTheme(custom, PlimoTheme::ColorSet::grey()));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(manager.current()->primaryColor(), QColor(Qt::blue));
    // The manager outlives this test, so the blue theme would otherwise stay current for whatever
    // runs later in the process.
    manager.setCurrent(PlimoTheme::makeDefault());
}

TEST(StyleConstants, AreMadeOnceAndCodeAttributesUseTheirColours) {
    // Compares addresses, not colours: both calls must return a reference to the same object.
    EXPECT_EQ(&style::accentColor(), &style::accentColor());
    EXPECT_EQ(style::codeKeywordAttributes().foreground, style::accentColor());
    EXPECT_EQ(style::codeTextAttributes().foreground, style::mediumTextColor());
    EXPECT_EQ(style::codeTypeAttributes().foreground, QColor(43, 131, 159));
    EXPECT_EQ(style::codeKeywordAttributes().font, style::codeFont());
    EXPECT_EQ(style::codeFont().pixelSize(), 11);
    // QFontInfo describes the font the system really matched, so this needs a fixed-pitch font on
    // the machine.
    EXPECT_TRUE(QFontInfo(style::codeFont()).fixedPitch());
    EXPECT_EQ(style::defaultBoldFont().pixelSize(), 13);
}

TEST(PageDescription, InfoRulesAndIdentity) {
    const ReuseIdentifier kit{QStringLiteral("KitController")};
    auto description = PageDescription::make(kit);
    EXPECT_FALSE(description->value(QStringLiteral("a")).has_value());
    // Clearing a key that was never set must not create the info map.
    description->setValue(std::nullopt, QStringLiteral("a"));
    EXPECT_FALSE(description->info().has_value());
    description->setValue(QVariant(1), QStringLiteral("a"));
    ASSERT_TRUE(description->info().has_value());
    EXPECT_EQ(description->info()->size(), 1);
    description->setValue(std::nullopt, QStringLiteral("a"));
    ASSERT_TRUE(description->info().has_value());  // stays present, empty
    EXPECT_TRUE(description->info()->isEmpty());

    const auto twin = PageDescription::make(kit, description->info());
    // Same identifier and same info, yet unequal: a description equals only itself, unlike the
    // identifiers below, which compare by their string.
    EXPECT_FALSE(*twin == *description);
    EXPECT_TRUE(*description == *description);
    EXPECT_EQ(kit, ReuseIdentifier{QStringLiteral("KitController")});
    EXPECT_NE(kit, ReuseIdentifier{QStringLiteral("HomeController")});
    // Equal identifiers must hash alike, or lookups in unordered containers would miss them.
    EXPECT_EQ(std::hash<ReuseIdentifier>{}(kit), std::hash<ReuseIdentifier>{}(ReuseIdentifier{kit.rawValue}));
}

// Counts the calls of the two hooks, which Page makes on its own when it is shown.
class RecordingPage : public Page {
public:
    int loads = 0;
    int appears = 0;

protected:
    void viewDidLoad() override { ++loads; }
    void viewWillAppear() override { ++appears; }
};

TEST(Page, StartsBlankAndLoadsOnceBeforeTheFirstShow) {
    RecordingPage page;
    EXPECT_EQ(page.pageIndex(), 0);
    EXPECT_EQ(page.pageDescription(), nullptr);
    EXPECT_FALSE(page.preparing());
    page.show();
    page.hide();
    // The second show runs viewWillAppear() again but not viewDidLoad(), hence 2 appears for 1
    // load.
    page.show();
    EXPECT_EQ(page.loads, 1);
    EXPECT_EQ(page.appears, 2);
}

}  // namespace
}  // namespace plimo::app
