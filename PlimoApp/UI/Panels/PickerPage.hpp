// The pages of the destination picker: the list of the user's spaces, the list of
// one space's kits the user may edit, and the list of the active sections of one
// kit's draft. Each page has a header bar with its title over a list of rows; the
// row of the picker's current choice (or of the place holding it) is tinted. A full
// list that is empty shows its empty state; a search that matches nothing shows no
// row at all.
//
// A PickerDescription names the page by reuse identifier and carries its object
// (the space of a kit list, the kit of a section list) and, under "search", the
// page's search text. A click on a row (or Return in the picker's search field)
// chooses it: the page tells its delegate. GUI thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "PlimoApp/UI/Dashboard/CollectionViewPage.hpp"
#include "PlimoApp/UI/Panels/CatalogContainer.hpp"

class QLabel;
class QListView;

namespace plimo::app {

class KitMessageView;
class PanelListModel;
class PanelRowCell;
class PickerPage;
class VQBorderView;

class PickerDescription : public PageDescription {
public:
    static inline const QString kScopeReuse = QStringLiteral("ScopeController");
    static inline const QString kKitReuse = QStringLiteral("KitPicker");
    static inline const QString kGroupReuse = QStringLiteral("GroupPicker");
    static inline const QString kSearchKey = QStringLiteral("search");

    static std::shared_ptr<PickerDescription> make(const QString& reuse, std::optional<CatalogContainer> object);

    const std::optional<CatalogContainer>& object() const { return object_; }

private:
    PickerDescription(const QString& reuse, std::optional<CatalogContainer> object);

    std::optional<CatalogContainer> object_;
};

// Told of the rows chosen on the pages; the picker.
class PickerPageDelegate {
public:
    virtual ~PickerPageDelegate() = default;
    virtual void pickerPageDidSelectScope(PickerPage& page, const std::shared_ptr<Scope>& scope) = 0;
    virtual void pickerPageDidSelectKit(PickerPage& page, const std::shared_ptr<ScopeKit>& kit) = 0;
    virtual void pickerPageDidSelectSection(PickerPage& page, const std::shared_ptr<Section>& section) = 0;
    // The "Create Space" button of the empty space list.
    virtual void pickerPageCreateSpace(PickerPage& page) = 0;
};

class PickerPage : public CollectionViewPage {
    Q_OBJECT

public:
    enum class Kind { scopes, kits, sections };

    static constexpr int kHeaderHeight = 36;
    static constexpr int kSearchRowHeight = 30;
    static constexpr int kTopInset = kHeaderHeight + kSearchRowHeight;
    static constexpr int kRowHeight = 36;
    static constexpr int kEmptyRowHeight = 100;

    // The kind of page a reuse identifier names; an unknown one names the space list.
    static Kind kindFor(const QString& reuse);

    explicit PickerPage(Kind kind, QWidget* parent = nullptr);
    ~PickerPage() override;

    Kind kind() const { return kind_; }
    void setDelegate(PickerPageDelegate* delegate) { delegate_ = delegate; }
    const std::optional<CatalogContainer>& selected() const { return selected_; }
    void setSelected(std::optional<CatalogContainer> selected) { selected_ = std::move(selected); }

    // Filters the list by `text`, trimmed (blank: the full list), and highlights
    // the first row.
    void search(const QString& text);
    // Chooses the row at `row` of the shown list; a row outside it is ignored.
    void chooseRow(int row);

    void restoreState() override;

    const std::optional<QString>& headerTitle() const { return headerTitle_; }
    QLabel* titleLabel() const { return titleLabel_; }
    QListView* listView() const;
    KitMessageView* emptyState() const { return emptyState_; }
    PanelListModel* model() const { return model_; }
    // The names of the shown rows, in order.
    std::vector<QString> shownTitles() const;
    bool isFullListEmpty() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Entry {
        CatalogContainer place;
        QString name;
    };

    void loadEntries();
    void layoutHeader();
    void reload();
    bool isMarked(const Entry& entry) const;
    // The address of the row's picture (a space's avatar, a kit's cover), or empty.
    static QString pictureAddress(const Entry& entry);
    const std::vector<Entry>& shown() const { return search_ ? *search_ : entries_; }
    void placeEmptyState();

    const Kind kind_;
    PickerPageDelegate* delegate_ = nullptr;
    std::optional<CatalogContainer> selected_;
    std::optional<QString> headerTitle_;
    std::vector<Entry> entries_;
    std::optional<std::vector<Entry>> search_;
    VQBorderView* headerBar_ = nullptr;
    QLabel* titleLabel_ = nullptr;
    PanelListModel* model_ = nullptr;
    PanelRowCell* cell_ = nullptr;
    KitMessageView* emptyState_ = nullptr;
};

}  // namespace plimo::app
