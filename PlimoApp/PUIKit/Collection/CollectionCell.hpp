// One cell of a FlowGridView: the state the grid keeps for one shown row while it
// is on screen (an observation, a thumbnail request, a ring, an edit), made by a
// CellDelegate for a reuse identifier and recycled when its row leaves the
// viewport.
//
// A painted cell draws itself in paint(), in its own coordinates (origin at its
// top-left corner); a widget cell (the few rich cells: kit cards, text cells,
// empty states) also owns a widget that the delegate places over its frame as a
// child of the grid's viewport. Cells learn of their life through hooks that the
// delegate calls in this order: configure (the owner's, after dequeue),
// applyLayoutAttributes, didDisplay, then selection, highlight and mouse events,
// until prepareForReuse. GUI thread only.
#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QRect>
#include <QString>

class QEvent;
class QMouseEvent;
class QPainter;
class QWidget;

namespace plimo::app {

class CellDelegate;
class FlowGridView;

class CollectionCell : public QObject {
    Q_OBJECT

public:
    explicit CollectionCell(QObject* parent = nullptr);
    ~CollectionCell() override;
    CollectionCell(const CollectionCell&) = delete;
    CollectionCell& operator=(const CollectionCell&) = delete;

    // The grid that shows the cell, its row and its frame in the grid's content
    // (y from the content's top, before scrolling); none and empty while pooled.
    FlowGridView* collectionView() const;
    // The delegate that made the cell (it opens and closes the cell's editor).
    CellDelegate* cellDelegate() const { return delegate_; }
    QModelIndex index() const { return index_; }
    QRect frame() const { return frame_; }
    // The frame at the origin: the space paint() draws into.
    QRect bounds() const { return {0, 0, frame_.width(), frame_.height()}; }
    const QString& reuseIdentifier() const { return reuseIdentifier_; }
    bool isSelected() const { return selected_; }
    bool isHighlighted() const { return highlighted_; }

    // The row is about to show another object (or none): drop what belongs to the
    // old one. The base clears the highlight.
    virtual void prepareForReuse();
    // The cell moved or changed size; the base stores the frame (the delegate then
    // places a widget cell's widget).
    virtual void applyLayoutAttributes(const QRect& frame, bool animated);
    virtual void setSelected(bool selected, bool animated);
    virtual void setHighlighted(bool highlighted, bool animated);
    // The cell has been put on screen after its configuration.
    virtual void didDisplay() {}
    // Draws the cell into `painter`, whose origin is the cell's top-left corner.
    virtual void paint(QPainter& painter);

    // Mouse events in cell coordinates; true when the cell handled the event (the
    // grid's own handling, selection included, then does not run).
    virtual bool mousePress(QMouseEvent* event, const QPoint& at);
    virtual bool mouseRelease(QMouseEvent* event, const QPoint& at);
    virtual bool mouseDoubleClick(QMouseEvent* event, const QPoint& at);

    // The in-place editor of the cell (a rename field); none for cells that edit
    // nothing. The editor is a child of `parent`; the delegate places it over
    // editorRect() and hands it back to commitEditor() when the edit ends.
    virtual QWidget* createEditor(QWidget* parent);
    virtual QRect editorRect() const { return bounds(); }
    virtual void commitEditor(QWidget* editor);
    // Sees the editor's events before the grid: true when the cell handled one.
    virtual bool editorEvent(QWidget* editor, QEvent* event);
    // Whether the cell's text is being edited now (a text cell's open editor);
    // layout asks it to size the row for editing.
    virtual bool isEditingText() const { return false; }

    // The widget of a widget cell, a child of the grid's viewport while shown; none
    // for a painted cell.
    virtual QWidget* view() const { return nullptr; }

    // The name assistive technology reads for the cell.
    virtual QString accessibleName() const { return {}; }

    // Asks the grid to repaint the cell.
    void setNeedsDisplay();

private:
    friend class CellDelegate;
    friend class InspectorListView;

    QPointer<FlowGridView> grid_;
    CellDelegate* delegate_ = nullptr;  // owns the cell, so outlives it
    QPersistentModelIndex index_;
    QRect frame_;
    QString reuseIdentifier_;
    bool selected_ = false;
    bool highlighted_ = false;
};

}  // namespace plimo::app
