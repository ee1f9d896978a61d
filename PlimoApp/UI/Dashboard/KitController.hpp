// The page of a kit as seen from a space: a content navigator titled with the
// kit's name whose column lists the active version's sections (KitNavigatorColumn)
// and whose content pages are the kit's: a section, the kit overview, a version
// overview, the recovered items. Destinations inside the kit (KitNavPoints) become
// page descriptions here: a section its page; a version its first active section,
// or its overview when it has none or may not be viewed; an item the page of its
// section scrolled to it; the items without a section their page; none the
// default version. What cannot be shown falls back to the default version.
//
// The column's right-click menu offers "Edit Kit…" (the kit settings) and
// "Recovered Assets" with the number of items without a section; the Kit menu's
// "Edit Kit…" reaches the same command. Opening the kit syncs its active version.
// The sync status row and the section and version menus come with the kit page's
// own work. GUI thread only.
#pragma once

#include <memory>
#include <optional>

#include "PlimoApp/UI/Dashboard/ContentNavigator.hpp"
#include "PlimoApp/UI/Dashboard/NavPoint.hpp"

class QMenu;

namespace plimo {
class ScopeKit;
}

namespace plimo::app {

class KitNavigatorColumn;
class KitPageDescription;

// Whether the kit can be shown: it is deleted (or gone), the user lost access, or it is usable.
enum class KitDisplayState { active, accessRevoked, deleted };

class KitController : public ContentNavigator {
    Q_OBJECT

public:
    explicit KitController(QWidget* parent = nullptr);

    // The kit shown (the kit row of the description's point), or none.
    std::shared_ptr<ScopeKit> kit() const;
    KitDisplayState displayState() const;
    // "syncing" while the session syncs, "idle" otherwise.
    QString syncStatus() const;

    void restoreState() override;
    Page* makePage(const std::shared_ptr<PageDescription>& description) override;
    KitNavigatorColumn* column() const { return column_; }

    // Shows `target` inside the kit: offers it to the page on show first, then
    // pushes the description it leads to. None goes to the default version.
    void goTo(const std::optional<SubNavPoint>& target, bool animated);
    void goTo(const SubNavPoint& target, bool animated) override { goTo(std::optional<SubNavPoint>(target), animated); }
    // The description `target` leads to, without pushing it; none without a kit.
    std::shared_ptr<KitPageDescription> pageDescription(const std::optional<SubNavPoint>& target) const;

    // Opens the kit settings panel over the dashboard.
    void showKitSettings();
    // The column's right-click menu, owned by the caller.
    std::unique_ptr<QMenu> makeColumnMenu();

    void leaveEditMode() override;
    bool validateMenuAction(MenuAction action, MenuItem& item) override;
    void performMenuAction(MenuAction action, MenuItem& item) override;
    bool canNavigate(const PageDescription& description) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    KitNavigatorColumn* column_;
};

}  // namespace plimo::app
