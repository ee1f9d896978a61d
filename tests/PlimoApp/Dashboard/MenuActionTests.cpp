// Command identifiers and command items.
#include <gtest/gtest.h>

#include "PlimoApp/UI/Dashboard/DashboardController.hpp"
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"
#include "PlimoApp/UI/Dashboard/MenuItem.hpp"

namespace plimo::app {
namespace {

// Checks the two-way mapping between commands and their text identifiers, then how a menu item
// relies on it. The first test goes from command to text for chosen samples, back again for a
// whole range of values, and rejects texts that match no command. The second builds items from a
// command and reads back the identifier, the command and the optional info map.
TEST(MenuActionIdentifiers, RawValuesRoundTripAndUnknownTextsNameNoCommand) {
    const std::vector<std::pair<MenuAction, const char*>> samples{
        {MenuAction::sync, "sync"},
        {MenuAction::itemDisplayOptionsMenu, "display_options_menu"},
        {MenuAction::delete_, "delete"},
        {MenuAction::reloadView, "reload"},
        {MenuAction::assetBackground, "asset_style"},
        {MenuAction::editKit, "edit_kit"},
        {MenuAction::openPrefs, "open_prefs"},
        {MenuAction::recoveredAssets, "recovered_assets"},
    };
    for (const auto& [action, raw] : samples) {
        EXPECT_EQ(rawValue(action), QLatin1String(raw));
    }
    // The casts step through consecutive integers, so the enumerators from sync to kLastMenuAction
    // must leave no gaps, and a command placed after kLastMenuAction would go unchecked.
    for (int value = static_cast<int>(MenuAction::sync); value <= static_cast<int>(kLastMenuAction); ++value) {
        const auto action = static_cast<MenuAction>(value);
        EXPECT_EQ(menuActionFromRawValue(rawValue(action)), action) << rawValue(action).toStdString();
    }
    // Matching is exact: "asset_background" resembles the enumerator, but its text is
    // "asset_style", and "Sync" differs from "sync" only in case.
    for (const char* unknown : {"asset_background", "", "Sync", "go back"}) {
        EXPECT_EQ(menuActionFromRawValue(QString::fromLatin1(unknown)), std::nullopt) << unknown;
    }
}

TEST(MenuActionIdentifiers, ItemsCarryTheirCommandAndInfo) {
    // Precondition for the null target expected below.
    ASSERT_EQ(DashboardController::current(), nullptr);
    MenuItem light(QStringLiteral("Light (Default)"), MenuAction::assetBackground);
    MenuItem none(QStringLiteral("None"), MenuAction::assetBackground,
                  QVariantMap{{MenuItem::kAssetBackgroundKey, QStringLiteral("clear")}});
    EXPECT_EQ(light.actionID(), QStringLiteral("asset_style"));
    EXPECT_EQ(light.menuAction(), MenuAction::assetBackground);
    EXPECT_EQ(light.getInfo(MenuItem::kAssetBackgroundKey), std::nullopt);
    EXPECT_EQ(none.getInfo(MenuItem::kAssetBackgroundKey), QVariant(QStringLiteral("clear")));
    // Made while no dashboard is shown: no target, so the focused widget decides.
    EXPECT_EQ(light.target(), nullptr);
    // The command follows the identifier text, so an unknown text leaves the item with none.
    light.setActionID(QStringLiteral("no_such_command"));
    EXPECT_EQ(light.menuAction(), std::nullopt);
}

}  // namespace
}  // namespace plimo::app
