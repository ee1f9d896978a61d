/*
 * Translates between commands and their stable texts by searching one constant table, in either
 * direction. A compile-time check keeps that table complete and in the order of the enumeration,
 * so a command cannot be left without a text unnoticed as long as kLastMenuAction names the last
 * one.
 */
#include "PlimoApp/UI/Dashboard/MenuAction.hpp"

#include <array>
#include <cstddef>
#include <utility>

namespace plimo::app {
namespace {

// One table for both directions.
constexpr std::array<std::pair<MenuAction, const char*>, static_cast<std::size_t>(kLastMenuAction) + 1>
    kMenuActionRawValues{{
        {MenuAction::sync, "sync"},
        {MenuAction::createKit, "create_kit"},
        {MenuAction::createSection, "create_section"},
        {MenuAction::insertNote, "insert_note"},
        {MenuAction::groupItems, "group_items"},
        {MenuAction::copy, "copy"},
        {MenuAction::paste, "paste"},
        {MenuAction::selectAll, "select_all"},
        {MenuAction::togglePreview, "toggle_preview"},
        {MenuAction::toggleInspector, "toggle_inspector"},
        {MenuAction::toggleBadges, "toggle_badges"},
        {MenuAction::itemDisplayOptionsMenu, "display_options_menu"},
        {MenuAction::replaceFile, "replace_file"},
        {MenuAction::delete_, "delete"},
        {MenuAction::editTags, "edit_tags"},
        {MenuAction::reloadView, "reload"},
        {MenuAction::zoomIn, "zoom_in"},
        {MenuAction::zoomOut, "zoom_out"},
        {MenuAction::goBack, "go_back"},
        {MenuAction::goForward, "go_forward"},
        {MenuAction::openInBrowser, "open_in_browser"},
        {MenuAction::copyShareLink, "copy_share_link"},
        {MenuAction::search, "search"},
        {MenuAction::editNote, "edit_note"},
        {MenuAction::assetBackground, "asset_style"},
        {MenuAction::editKit, "edit_kit"},
        {MenuAction::insertFont, "insert_font"},
        {MenuAction::insertTextStyle, "insert_text_style"},
        {MenuAction::openPrefs, "open_prefs"},
        {MenuAction::recoveredAssets, "recovered_assets"},
        {MenuAction::cut, "cut"},
    }};

// The array's size comes from kLastMenuAction, here 30 + 1 = 31 rows. A forgotten row would leave
// the last one zero-filled, which reads as sync at index 30 instead of cut, and the build stops.
// An action added after cut needs kLastMenuAction moved too, or its row does not fit.
constexpr bool coversEveryAction() {
    for (std::size_t index = 0; index < kMenuActionRawValues.size(); ++index) {
        if (kMenuActionRawValues[index].first != static_cast<MenuAction>(index)) {
            return false;
        }
    }
    return true;
}
static_assert(coversEveryAction(), "one row per action, in the enumeration's order");

}  // namespace

// A value outside the table gives a null string.
QString rawValue(MenuAction action) {
    for (const auto& [candidate, raw] : kMenuActionRawValues) {
        if (candidate == action) {
            return QString::fromLatin1(raw);
        }
    }
    return {};
}

// The comparison is exact and minds case: "delete" gives delete_, "Delete" gives none.
std::optional<MenuAction> menuActionFromRawValue(const QString& raw) {
    for (const auto& [action, candidate] : kMenuActionRawValues) {
        if (raw == QLatin1String(candidate)) {
            return action;
        }
    }
    return std::nullopt;
}

}  // namespace plimo::app
