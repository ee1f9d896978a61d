// The navigator column of a kit: a header row with the kit's name, then each
// active section of the shown version (by display order) with the heading items
// inside it, and, in a draft the user may edit, the "Add Section..." header. A
// click on a section chooses it; in an editable draft two slow clicks rename it
// (the trimmed text, when it differs, is saved and pushed), a drag carries it as
// {"uuid": id} under application/x-plimo-section, and the insert header adds
// sections (Tab keeps it ready for the next one). The rows are made again when a
// sync or an edit changes which sections or headings there are. GUI thread only.
#pragma once

#include <QScrollArea>
#include <memory>
#include <vector>

#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorInsertHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"

class QVBoxLayout;

namespace plimo {
class KitVersion;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

class PageNavigatorCell;
class StoreChangeWatch;

class KitNavigatorColumn : public QScrollArea,
                           public KitNavigatorSectionHeaderDelegate,
                           public KitNavigatorInsertHeaderDelegate {
    Q_OBJECT

public:
    explicit KitNavigatorColumn(QWidget* parent = nullptr);
    ~KitNavigatorColumn() override;

    void setVersion(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<KitVersion>& version);
    // Builds the rows again from the store.
    void reload();
    bool canEdit() const;

    const std::vector<KitNavigatorSectionHeader*>& sectionHeaders() const { return headers_; }
    KitNavigatorInsertHeader* insertHeader() const { return insertHeader_; }
    // Marks the section of `sectionID` as the one on show.
    void setSelectedSection(const std::string& sectionID);

    bool sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader& header) override;
    void sectionHeaderDidEndEditing(KitNavigatorSectionHeader& header, const QString& text) override;
    void sectionHeaderDidCancelEditing(KitNavigatorSectionHeader& header) override;
    std::unique_ptr<QMimeData> sectionHeaderDragData(KitNavigatorSectionHeader& header) override;
    void insertHeaderDidEnter(KitNavigatorInsertHeader& header, const QString& text, bool returnPressed) override;

signals:
    void sectionChosen(std::shared_ptr<Section> section);

private:
    // The ids of the sections and headings the rows show, in order.
    std::vector<std::string> rowIDs() const;
    void reloadIfRowsChanged();

    std::weak_ptr<ScopeKit> kit_;
    std::weak_ptr<KitVersion> version_;
    QWidget* content_;
    QVBoxLayout* rows_;
    std::vector<KitNavigatorSectionHeader*> headers_;
    KitNavigatorInsertHeader* insertHeader_ = nullptr;
    std::vector<std::string> shownRowIDs_;
    std::unique_ptr<StoreChangeWatch> watch_;
};

}  // namespace plimo::app
