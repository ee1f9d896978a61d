// The panel that asks where a pending import (a detected screenshot) goes: a
// space, then one of its kits whose content the user may edit, then "Add". Its
// title shows the screenshot's picture and file name, so the user sees what is
// being filed. It can
// make a kit "Screenshots" on the spot when the space lets the user create kits,
// remembers the kit that received the import for the next panel, and its checkbox
// switches later screenshots to automatic import into that kit.
//
// Adding imports into the kit's shared draft, closes the panel and shows the first
// imported item. Without a kit to import into it says "Select a Kit" and stays.
// Without a session nothing is read or stored among the preferences; the import
// still runs. Spaces and kits are held weakly: a sync may remove them while the
// panel is up. GUI thread only.
#pragma once

#include <QPointer>
#include <QSize>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/PUIKit/ImageLoading.hpp"
#include "PlimoApp/PUIKit/InputField.hpp"
#include "PlimoApp/PUIKit/ModalsAndMenus/ModalContentController.hpp"

class QLabel;
class QListView;
class QModelIndex;

namespace plimo {
class AssetImport;
class KitVersion;
class Scope;
class ScopeKit;
}  // namespace plimo

namespace plimo::app {

class DashboardController;
class KitMessageView;
class PanelListModel;
class PanelRowCell;
class VQButton;
class VQIconButton;
class VQImageView;

class FileImportPanel : public ModalContentController, public InputFieldDelegate {
    Q_OBJECT

public:
    static constexpr int kWidth = 520;
    static constexpr int kHeight = 448;
    // The box the screenshot's picture is fitted into, beside the title.
    static constexpr QSize kPreviewSize{96, 60};
    static constexpr int kScopeRowHeight = 36;
    static constexpr int kKitRowHeight = 26;
    static constexpr double kToastSeconds = 3;

    // Lists `scopes` in their order and preselects `kit`, or else the kit stored as
    // the one screenshots were last imported into, when the user may still edit it.
    FileImportPanel(std::vector<std::shared_ptr<Scope>> scopes, std::shared_ptr<ScopeKit> kit,
                    std::shared_ptr<AssetImport> anImport, QWidget* parent = nullptr);
    ~FileImportPanel() override;

    // Shows the panel for the picture file at `path` over `dashboard`, listing the
    // dashboard's spaces; the file goes to the Trash after the import when the user
    // asked for that. False when the dashboard has a panel up already.
    static bool presentScreenshot(DashboardController& dashboard, const std::filesystem::path& path);

    // Where the spaces' pictures come from (not owned); VQImageStore's shared store
    // unless set. Takes effect at the next modalWillPresent().
    void setImageSource(ImageLoading* source) { imageSource_ = source; }

    void modalWillPresent() override;
    void modalDidPresent() override;

    // Shows `scope`'s editable kits and empties the search.
    void selectScope(const std::shared_ptr<Scope>& scope);
    // Filters the kits by the search field's text.
    void updateSearch();

    void addSelected();
    void toggleRememberKit();
    void cancelSelected();

    // The kits the list shows now (the search's matches while one is active).
    std::vector<std::shared_ptr<ScopeKit>> shownKits() const;
    std::shared_ptr<Scope> selectedScope() const { return scope_.lock(); }
    std::shared_ptr<ScopeKit> goTo() const { return goTo_.lock(); }
    bool rememberKit() const { return rememberKit_; }

    QListView* scopeList() const { return scopeList_; }
    QListView* kitList() const { return kitList_; }
    InputField* searchField() const { return searchField_; }
    VQButton* addButton() const { return addButton_; }
    VQButton* cancelButton() const { return cancelButton_; }
    VQIconButton* checkBox() const { return checkBox_; }
    KitMessageView* emptyState() const { return emptyState_; }
    PanelRowCell* scopeCell() const { return scopeCell_; }
    PanelRowCell* kitCell() const { return kitCell_; }
    // The picture of the file being filed (hidden without an import) and its name.
    VQImageView* preview() const { return preview_; }
    QLabel* fileNameLabel() const { return fileNameLabel_; }

    void inputFieldDidChangeText(InputField* field, const QString& text) override;
    void inputFieldDidSubmit(InputField* field) override;
    void inputFieldDidCancel(InputField* field) override;

    QSize sizeHint() const override;

protected:
    void viewDidLoad() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Destination {
        std::shared_ptr<ScopeKit> kit;
        std::shared_ptr<KitVersion> draft;
    };

    void buildViews();
    // Shows the import's first item: its picture once rendered, and its file's name.
    void showImportPreview();
    void reloadScopes();
    void reloadKits();
    void selectKitRow(int row);
    void scopeRowChosen(const QModelIndex& index);
    bool canCreateKit() const;
    std::optional<Destination> destination(int row);
    void showToast(const QString& message);
    void placeEmptyState();

    std::vector<std::weak_ptr<Scope>> scopes_;
    std::shared_ptr<AssetImport> import_;
    std::weak_ptr<Scope> scope_;
    // The selected space's editable kits, by name; none before a space is selected.
    std::optional<std::vector<std::weak_ptr<ScopeKit>>> scopeKits_;
    // The kits matching the search; none while no search is active.
    std::optional<std::vector<std::weak_ptr<ScopeKit>>> searchResults_;
    std::weak_ptr<ScopeKit> goTo_;
    bool rememberKit_ = false;
    bool reloading_ = false;  // selection changes made by the panel itself

    QListView* scopeList_ = nullptr;
    QListView* kitList_ = nullptr;
    PanelListModel* scopeModel_ = nullptr;
    PanelListModel* kitModel_ = nullptr;
    PanelRowCell* scopeCell_ = nullptr;
    PanelRowCell* kitCell_ = nullptr;
    KitMessageView* emptyState_ = nullptr;
    InputField* searchField_ = nullptr;
    VQButton* addButton_ = nullptr;
    VQButton* cancelButton_ = nullptr;
    VQIconButton* checkBox_ = nullptr;
    VQImageView* preview_ = nullptr;
    QLabel* fileNameLabel_ = nullptr;
    ImageLoading* imageSource_ = nullptr;
};

}  // namespace plimo::app
