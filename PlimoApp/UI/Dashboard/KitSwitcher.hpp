// The pop-up list of a space's kits that the navigator opens from its "Kits" row:
// an "All kits" row that goes to the space's home, then the space's active kits,
// favourites first ("My Favorites", then "Other"; the two headers show only when
// both groups have kits). Typing filters the kits by name, ignoring case and
// accents, and ranks them by how well the name matches, then by last use, then by
// name. A create button ("Create Kit", or Create Kit "<text>" while filtering)
// opens kit creation with the typed text.
//
// Escape while filtered clears the filter and keeps the menu open; Escape
// unfiltered closes it. Kit covers load through the image store (https only).
// GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "PlimoApp/Extensions/SearchScore.hpp"
#include "PlimoApp/PUIKit/ContainerMenu.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/MenuController.hpp"

namespace plimo {
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class ImageLoading;
class KitSwitcherCell;

// The order of kits for a filter text, as positions into `kits`: by name when the
// trimmed text is empty; otherwise by the match score of the folded name against
// the folded text (case and accents ignored, as the filter does), higher first,
// then the more recently used (used before unused), then by name ignoring case,
// then by position. A strict weak order whatever the names.
std::vector<std::size_t> kitSwitcherOrder(const std::vector<KitSortEntry>& kits, const QString& text);

class KitSwitcher : public ContainerMenu {
    Q_OBJECT

public:
    static constexpr int kAllKitsRowHeight = 54;
    static constexpr int kKitRowHeight = 50;
    static constexpr int kEmptyRowHeight = 200;
    static constexpr int kGroupHeaderHeight = 30;
    static const QString kFavoritesTitle;
    static const QString kOthersTitle;

    // `images` loads the kit covers; none: the shared image store.
    explicit KitSwitcher(ImageLoading* images = nullptr, QWidget* parent = nullptr);
    ~KitSwitcher() override;

    // Kit creation with the typed text, run once the menu has closed; without one
    // (or without the space's permission to create kits) there is no create button.
    using CreateKitHandler = std::function<void(const QString& name)>;

    // Opens a switcher of `scope`'s kits in a menu anchored to `source` over the
    // window of `in`, as the navigator's "Kits" row does. The menu owns it.
    static KitSwitcher* present(const std::shared_ptr<Scope>& scope, QWidget* source, QWidget* in,
                                MenuController::Options options = {}, CreateKitHandler createKit = {});

    // Takes effect at the next reloadContent().
    void setCreateKitHandler(CreateKitHandler handler) { createKit_ = std::move(handler); }
    // Lists `scope`'s kits, unfiltered. The filter field shows only when the
    // space has two kits or more.
    void reloadContent(const std::shared_ptr<Scope>& scope);

    bool isFiltered() const { return isFiltered_; }
    // The kits listed now, group by group.
    const std::vector<std::vector<std::weak_ptr<ScopeKit>>>& groups() const { return groups_; }
    QStringList groupTitles() const { return groupTitles_; }

    std::optional<IndexPath> initialIndexPath() const override;
    void filterChanged(const QString& text) override;
    void cancelMenu() override;
    void selectItem(const IndexPath& path) override;
    void createButtonSelected() override;
    void didMoveToMenu() override;

private:
    void applyFilter(const QString& trimmed);
    void rebuildRows();
    void loadCover(const std::shared_ptr<ScopeKit>& kit);
    void closeMenu(std::function<void()> completion = {});

    ImageLoading* images_;
    CreateKitHandler createKit_;
    KitSwitcherCell* cell_;
    std::weak_ptr<Scope> scope_;
    bool isFiltered_ = false;
    QString typed_;  // the filter's text as typed, named by the empty row
    std::vector<std::vector<std::weak_ptr<ScopeKit>>> groups_;
    QStringList groupTitles_;
    int generation_ = 0;  // covers of an older listing are dropped
};

}  // namespace plimo::app
