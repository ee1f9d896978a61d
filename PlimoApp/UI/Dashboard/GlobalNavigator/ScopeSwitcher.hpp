// The pop-up list of the user's spaces under the navigator's avatar: one row per
// space with its round avatar, its name and, for the first nine rows, the shortcut
// Ctrl+1 to Ctrl+9 that opens it. Typing narrows the list (with more than one
// space) to the names that contain the text, best matches first; Escape clears a
// filter that narrows the list, else closes the menu. Choosing a row opens that
// space's home; "Create space" opens the form that makes one. Lives inside a
// MenuController, which deletes it with itself. GUI thread only.
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "PlimoApp/Extensions/SearchScore.hpp"
#include "PlimoApp/Misc/NavPoint.hpp"
#include "PlimoApp/PUIKit/ContainerMenu.hpp"

namespace plimo {
class Scope;
}

namespace plimo::app {

class ImageLoading;

class ScopeSwitcher : public ContainerMenu {
    Q_OBJECT

public:
    static constexpr int kImageSize = 32;

    explicit ScopeSwitcher(QWidget* parent = nullptr);
    ~ScopeSwitcher() override;

    // The spaces to list, in any order; drops any filter and reloads.
    void setScopes(const std::vector<std::shared_ptr<Scope>>& scopes);
    // The space highlighted when the menu opens, when listed.
    void setCurrentScope(const std::shared_ptr<Scope>& scope) { current_ = scope; }
    // Where a chosen space (and the creation form) goes; by default the dashboard.
    void setNavigate(std::function<void(const NavPoint&)> navigate) { navigate_ = std::move(navigate); }
    // The source of avatars; null: the shared VQImageStore. Not owned.
    void setImageSource(ImageLoading* source) { imageSource_ = source; }

    // The names of the rows shown, in order.
    std::vector<std::string> shownNames() const;
    bool isFiltered() const { return searchScopes_.has_value(); }

    // The indexes of the `spaces` whose lower-cased name contains `text` (trimmed,
    // lower-cased), best match first: by search score, then the more recently used
    // (a used space before an unused one), then by name ignoring case. All of them,
    // in their order, for a blank text.
    static std::vector<std::size_t> rank(const std::vector<KitSortEntry>& spaces, const QString& text);

    // The shortcut text of row `row` (counted from 0): "Ctrl+1" to "Ctrl+9", then none.
    static QString shortcutText(int row);

    // Opens the space of shortcut number `number` (1 to 9) when such a row is
    // shown; false otherwise, so the key travels on.
    bool chooseShortcut(int number);

    void focusMenu() override;
    void filterChanged(const QString& text) override;
    void cancelMenu() override;
    void selectItem(const IndexPath& path) override;
    void createButtonSelected() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const std::vector<std::weak_ptr<Scope>>& shown() const { return searchScopes_ ? *searchScopes_ : all_; }
    void reloadRows();
    void loadAvatars();

    std::vector<std::weak_ptr<Scope>> all_;
    std::optional<std::vector<std::weak_ptr<Scope>>> searchScopes_;
    std::weak_ptr<Scope> current_;
    std::function<void(const NavPoint&)> navigate_;
    ImageLoading* imageSource_ = nullptr;
    QString filterText_;      // as typed, for the empty row's title
    int rowsGeneration_ = 0;  // counts reloads, so a late avatar finds out its row moved
};

}  // namespace plimo::app
