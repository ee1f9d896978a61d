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

class QDropEvent;
class QVBoxLayout;

namespace plimo {
class Item;
class KitVersion;
class ScopeKit;
class Section;
}  // namespace plimo

namespace plimo::app {

class KitHeaderCell;
class KitNavigatorSectionHeader;

// What the column's drags and drops do: the kit page decides. Positions are in the
// column's content widget.
class KitNavigatorDragDelegate {
public:
    virtual ~KitNavigatorDragDelegate() = default;
    // The header of the section at `index` would start a drag, `cursorOffset` (the
    // header's top less the pointer's y); false: no drag.
    virtual bool navigatorSectionDragShouldBegin(int index, double cursorOffset) = 0;
    virtual void navigatorSectionDragEnded() = 0;
    // What a drop of `event` at its position would do.
    virtual Qt::DropAction navigatorDragUpdated(const QDropEvent& event) = 0;
    virtual bool navigatorPerformDrop(const QDropEvent& event) = 0;
    // The drag left the column, or ended.
    virtual void navigatorDragExited() = 0;
};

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
    void setDragDelegate(KitNavigatorDragDelegate* delegate) { dragDelegate_ = delegate; }
    // What a section's drag carries: {"uuid": its id} as JSON under
    // application/x-plimo-section. Nothing reads it back; the drop knows the section.
    static std::unique_ptr<QMimeData> sectionPasteboardData(const Section& section);
    // The widget the rows sit in (the drag positions' coordinates).
    QWidget* content() const { return content_; }
    // The index of the section whose rows (its header and headings) lie under
    // `point`: 0 to sectionCount() - 1, the insert header's sectionCount(); -1 for none.
    int sectionIndexAt(const QPoint& point) const;
    // The frame of the section at `index` (its header and headings; the insert header).
    QRect sectionFrame(int index) const;
    // The header of the section at `index`, or null (also the insert header's).
    KitNavigatorSectionHeader* headerAt(int index) const;
    // The bar that shows where a dragged section lands: 2 high, the theme's primary
    // colour, 8 in from each side, at the top of `frame`. Never animated.
    void showInsertionBar(const QRect& frame);
    void hideInsertionBar();
    QWidget* insertionBar() const { return insertionBar_; }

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
    void sectionHeaderDragEnded() override;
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
    KitNavigatorDragDelegate* dragDelegate_ = nullptr;
    QWidget* insertionBar_ = nullptr;  // made on first use
};

}  // namespace plimo::app
