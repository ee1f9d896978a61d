// The navigator column of a kit: the rows of a KitNavigatorModel, each active
// section of the shown version as a header, the heading items of the expanded
// (selected) section under it, and, on a draft the user may edit, the "Add
// Section..." header. A click on a header chooses its section, a click on a
// heading its item; a right click on a header asks for the section menu. On an
// editable draft two slow clicks rename a section (the trimmed text, cut to the
// longest name allowed, is saved and pushed when it differs), a drag carries it as
// {"uuid": id} under application/x-plimo-section, and the insert header adds
// sections (Tab keeps it ready for the next one). The rows are made again when a
// sync or an edit changes which sections or headings there are; a scroll leaves a
// header highlighted only while it is under the pointer. GUI thread only.
#pragma once

#include <QScrollArea>
#include <memory>
#include <vector>

#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorInsertHeader.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorModel.hpp"
#include "PlimoApp/UI/Dashboard/KitNavigator/KitNavigatorSectionHeader.hpp"

class QVBoxLayout;

namespace plimo {
class Item;
class KitVersion;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

class KitHeaderCell;

class KitNavigatorColumn : public QScrollArea,
                           public KitNavigatorSectionHeaderDelegate,
                           public KitNavigatorInsertHeaderDelegate {
    Q_OBJECT

public:
    explicit KitNavigatorColumn(QWidget* parent = nullptr);
    ~KitNavigatorColumn() override;

    KitNavigatorModel& model() { return model_; }
    const KitNavigatorModel& model() const { return model_; }

    // Lists `version` of `kit`; `canEdit`: the kit grants editing its content. The
    // insert header, renaming and dragging come only with `canEdit` on the shared draft.
    void setVersion(const std::shared_ptr<ScopeKit>& kit, const std::shared_ptr<KitVersion>& version, bool canEdit);
    // Builds the rows again from the model.
    void reload();
    // The shown version is the shared draft and the user may edit it.
    bool canEdit() const;

    const std::vector<KitNavigatorSectionHeader*>& sectionHeaders() const { return headers_; }
    const std::vector<KitHeaderCell*>& headingCells() const { return headingCells_; }
    KitNavigatorInsertHeader* insertHeader() const { return insertHeader_; }
    // The header of `section`, or null.
    KitNavigatorSectionHeader* header(const Section& section) const;
    // Expands and marks `section` (none: collapses every section), also before the
    // list has fetched it.
    void setSelectedSection(const std::shared_ptr<Section>& section);
    // Starts renaming `section`'s header, on an editable draft.
    void beginRenaming(const Section& section);

    bool sectionHeaderShouldBeginEditing(KitNavigatorSectionHeader& header) override;
    void sectionHeaderDidEndEditing(KitNavigatorSectionHeader& header, const QString& text) override;
    void sectionHeaderDidCancelEditing(KitNavigatorSectionHeader& header) override;
    std::unique_ptr<QMimeData> sectionHeaderDragData(KitNavigatorSectionHeader& header) override;
    void insertHeaderDidEnter(KitNavigatorInsertHeader& header, const QString& text, bool returnPressed) override;

signals:
    void sectionChosen(std::shared_ptr<Section> section);
    void headingChosen(std::shared_ptr<Item> heading);
    // A right click on `section`'s header at `globalPos`.
    void sectionMenuRequested(std::shared_ptr<Section> section, QPoint globalPos);
    // The insert header made `section`; `open`: Return, or the version's first section.
    void sectionCreated(std::shared_ptr<Section> section, bool open);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Rows move under a pointer that stays put, and Qt tells them nothing: a
    // header highlighted under the pointer before a scroll keeps its highlight only
    // while the pointer is still over it; the selected header keeps its own look.
    void scrollContentsBy(int dx, int dy) override;

private:
    // The ids of the rows, in order.
    std::vector<std::string> rowIDs() const;
    void reloadIfRowsChanged();

    KitNavigatorModel model_;
    std::weak_ptr<ScopeKit> kit_;
    bool kitGrantsEditing_ = false;
    QWidget* content_;
    QVBoxLayout* rows_;
    std::vector<KitNavigatorSectionHeader*> headers_;
    std::vector<KitHeaderCell*> headingCells_;
    KitNavigatorInsertHeader* insertHeader_ = nullptr;
    std::vector<std::string> shownRowIDs_;
};

}  // namespace plimo::app
