// The font panel: picks a font family and faces of it, from the fonts installed
// for the user ("Installed Font"), a font file ("Choose File") or the service's web
// font catalogue ("Google Font"), to add font or text-style assets to a section or
// to give an existing asset another font.
//
// Browsing shows either the family list (with the search bar; one request per
// change of the search text, of which only the answer to the latest query of the
// current source is applied) or one family's faces as check rows (with the "Font /
// family / Change" header). Checked faces belong to their family and survive
// "Change" and source switches; a text style or an update takes one face, fonts
// any number. Confirming (FontPanelCreation.cpp) imports the faces' files or hands
// catalogue faces to the service; success closes the panel, failure shows an alert
// over it. The panel's requests are never cancelled: answers arriving after it
// closed are dropped. GUI thread only.
#pragma once

#include <QPointer>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "PlimoCore/Errors/SyncError.hpp"
#include "PlimoCore/Import/InsertMark.hpp"
#include "PlimoCore/Models/Catalog/FontFamily.hpp"
#include "PlimoCore/Models/Catalog/FontProvider.hpp"
#include "PlimoApp/PUIKit/AppCustomizations/SearchItem.hpp"
#include "PlimoApp/PUIKit/LoadingOverlay.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"
#include "PlimoApp/UI/Panels/FontPanel/CheckboxCell.hpp"

class QFileDialog;
class QLabel;

namespace plimo {
class Asset;
}  // namespace plimo

namespace plimo::app {

class CellDelegate;
class FlowGridView;
class Toolbar;
class VQButton;

class FontPanel : public ModalContentController, public SearchItemDelegate, public CheckboxCellDelegate {
    Q_OBJECT

public:
    // What the panel is for: new assets at a mark (a text style takes one face), or
    // another font for an existing font or text-style asset.
    struct Create {
        InsertMark mark;
        bool textStyle = false;
    };
    struct Update {
        std::shared_ptr<Asset> asset;
    };
    using Action = std::variant<Create, Update>;

    static constexpr const char* kInstalledSource = "file";
    static constexpr const char* kChooseSource = "choose";
    static constexpr const char* kWebSource = "google-fonts";
    static constexpr int kRowHeight = 32;
    static constexpr int kListHeight = 320;
    static constexpr double kToastDuration = 3;

    // Makes the provider of a source identifier; by default the web catalogue for
    // "google-fonts" and the installed fonts for any other.
    using ProviderFactory = std::function<std::unique_ptr<FontProvider>(const std::string& identifier)>;

    // Shows the installed families at once (the family list loads within the call).
    explicit FontPanel(Action action, ProviderFactory providerFactory = {}, QWidget* parent = nullptr);
    ~FontPanel() override;

    const Action& action() const { return action_; }
    // The provider of the current source, made on first use and kept while the panel lives.
    FontProvider& provider();
    const std::string& providerID() const { return providerID_; }
    const std::vector<FontFamily>& families() const { return families_; }
    // The family whose faces are shown, with those faces; none on the family list.
    const std::optional<std::pair<FontFamily, std::vector<FontVariant>>>& selectedFamily() const {
        return selectedFamily_;
    }
    // The checked faces: their family and their rows in that family's faces.
    const std::optional<std::pair<FontFamily, std::set<int>>>& selectedFonts() const { return selectedFonts_; }
    bool allowsMultipleSelection() const { return allowsMultipleSelection_; }
    bool isFetching() const { return isFetching_; }
    // The title and message of the row that stands for an empty family list: "No
    // results", or why the web catalogue offers nothing (unreachable, or empty).
    std::pair<QString, std::optional<QString>> emptyListTexts() const;

    QLabel* titleLabel() const { return titleLabel_; }
    Toolbar* sourceToolbar() const { return sourceToolbar_; }
    Toolbar* searchToolbar() const { return searchToolbar_; }
    FlowGridView* collectionView() const { return collectionView_; }
    CellDelegate* cells() const { return cells_; }
    VQButton* createButton() const { return createButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    SearchItem& searchBar();
    LoadingOverlay* loadingView() const { return loadingView_.data(); }
    // The file chooser while it is open.
    QFileDialog* fileChooser() const;

    // Loads the family list of the current source for `query`.
    void loadFamilies(const QString& query);
    // None returns to the family list; a family shows its faces, checking the face
    // whose font name equals `selectVariant` ignoring case.
    void setSelectedFamily(const std::optional<FontFamily>& family,
                           const std::optional<std::string>& selectVariant = std::nullopt);
    // The handler of the "Installed Font" and "Google Font" buttons.
    void selectSource(Toolbar::Item& item);
    void updateSourceToolbar();
    void updateCreateButton();
    // Covers the panel with a new overlay titled `title`; hideLoading() removes it.
    void showLoading(const QString& title);
    void hideLoading();
    void cancelSelected();

    // --- Confirming (FontPanelCreation.cpp)

    // The create button: turns the checked faces into assets, or the asset's new font.
    void createSelected();
    // Opens the window-modal font file chooser; one chosen file goes to importFontFiles().
    void chooseFile();
    // Imports `urls` for the panel's action.
    void importFontFiles(const std::vector<std::filesystem::path>& urls);

    void modalWillPresent() override;
    void modalDidPresent() override;

    void searchItemDidChangeText(SearchItem& item, const QString& text) override;
    void searchItemDidPressReturn(SearchItem& item) override;
    void searchItemDidCancel(SearchItem& item) override;
    void searchItemWillCancel(SearchItem& item) override;

    void checkboxCellDidToggle(CheckboxCell& cell, bool checked) override;
    bool checkboxCellShouldToggle(CheckboxCell& cell, bool checked) override;

signals:
    // A family list answer was applied (or dropped as stale: `applied` false).
    void familiesAnswered(bool applied);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    class ListModel;
    class ListLayout;

    std::shared_ptr<Toolbar::Item> makeSourceItem(const QString& title, const QString& identifier,
                                                  Toolbar::Item::Handler handler);
    void configureCell(CollectionCell& cell, const QModelIndex& index);
    QString cellIdentifier(const QModelIndex& index) const;
    void reloadList();
    // `select`: font names of the face to check, the first that matches counts.
    void openFamily(const FontFamily& family, const std::vector<std::string>& select);
    void showVariants(const FontFamily& family, Result<std::vector<FontVariant>> answer,
                      const std::vector<std::string>& select);
    void showSearchBar();
    std::vector<FontVariant> checkedVariants() const;
    void presentAlert(const QString& title, const QString& message);
    void finishSourceCreation(const std::optional<SyncError>& error);
    void importFailed(const SyncError& error);

    Action action_;
    QLabel* titleLabel_;
    Toolbar* sourceToolbar_;
    Toolbar* searchToolbar_;
    FlowGridView* collectionView_;
    CellDelegate* cells_;
    VQButton* createButton_;
    VQButton* cancelButton_;
    std::unique_ptr<ListModel> model_;
    std::unique_ptr<ListLayout> layout_;
    std::shared_ptr<SearchItem> searchBar_;
    ProviderFactory providerFactory_;
    std::map<std::string, std::unique_ptr<FontProvider>> providers_;
    std::string providerID_ = kInstalledSource;
    std::vector<FontFamily> families_;
    std::optional<std::pair<FontFamily, std::vector<FontVariant>>> selectedFamily_;
    std::optional<std::pair<FontFamily, std::set<int>>> selectedFonts_;
    bool allowsMultipleSelection_ = false;
    QPointer<LoadingOverlay> loadingView_;
    QPointer<QFileDialog> fileChooser_;
    bool isFetching_ = false;
    QString q_;
    // Why the last applied family list answer failed; none after a success.
    std::optional<SyncError> familiesError_;
};

}  // namespace plimo::app
