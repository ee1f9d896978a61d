// The identifiers of the application's commands. Every command item (menu bar and
// the menus pages build) carries one; whoever answers a command decides by it.
// The raw values are stable texts; a text outside the table names no command.
#pragma once

#include <QString>
#include <optional>

namespace plimo::app {

class MenuItem;

enum class MenuAction {
    sync,
    createKit,
    createSection,
    insertNote,
    groupItems,
    copy,
    paste,
    selectAll,
    togglePreview,
    toggleInspector,
    toggleBadges,
    itemDisplayOptionsMenu,
    replaceFile,
    delete_,
    editTags,
    reloadView,
    zoomIn,
    zoomOut,
    goBack,
    goForward,
    openInBrowser,
    copyShareLink,
    search,
    editNote,
    assetBackground,
    editKit,
    insertFont,
    insertTextStyle,
    openPrefs,
    recoveredAssets,
    cut,
};

// The last of the actions above; the raw-value table covers every one up to it.
inline constexpr MenuAction kLastMenuAction = MenuAction::cut;

// The raw value of `action` ("asset_style" for assetBackground).
QString rawValue(MenuAction action);
// The action whose raw value is `raw`, or none.
std::optional<MenuAction> menuActionFromRawValue(const QString& raw);

// What a page that answers commands adopts.
class MenuActionHandler {
public:
    virtual ~MenuActionHandler() = default;
    // Whether `action` is enabled now; may retitle `item` or give it a submenu.
    virtual bool validateMenuAction(MenuAction action, MenuItem& item) = 0;
    virtual void performMenuAction(MenuAction action, MenuItem& item) = 0;
};

}  // namespace plimo::app
