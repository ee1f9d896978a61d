// The 64-wide strip at the left of an editable section page: one tile per kind of
// thing a user can add (File, Color, [Font], [Style], Heading, Note; Font and Style
// by the configuration's features), dragged into the grid to insert it, and under
// them the "Reorder" button that switches the page's edit mode ("Done" while it
// is on). Ctrl+E presses "Reorder", Ctrl+S presses "Done".
//
// A tile rises (white 0.98, a soft shadow, 0.2 s) while the pointer is over its
// square and rests otherwise. A press released within 2 points raises it and
// shows the "dragme_popout" hint to its right, in the window; the hint goes with
// the next press, any pointer movement over or out of the tile, and a drag. A
// drag starts one drag per press, whatever number of move events follow, with
// the kind's raw value as drag-insert data (Move and Copy allowed).
//
// The page owns the panel, attaches it with setPanelHidden(false) (pinned to its
// left, top and bottom edges) and detaches it with setPanelHidden(true); it mirrors
// edit mode into it with setEditing(). GUI thread only.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "PlimoApp/PUIKit/Toolbar.hpp"
#include "PlimoApp/PUIKit/VQImageView.hpp"
#include "PlimoApp/PUIKit/VQInteractionView.hpp"
#include "PlimoApp/PUIKit/WeakDelegate.hpp"
#include "PlimoApp/UI/Dashboard/ContentViews/Kit/CatalogCreationType.hpp"

class QLabel;
class QMimeData;
class QShortcut;

namespace plimo::app {

class VQButton;

// What the panel's "Reorder"/"Done" button asks of its page.
class InsertPanelDelegate {
public:
    virtual ~InsertPanelDelegate() = default;
    virtual void toggleEditing() = 0;
};

// Starts a drag of `data` from `source` showing `image`; the panel's default runs
// a QDrag (Move and Copy).
using DragStarter = std::function<void(std::unique_ptr<QMimeData> data, const QPixmap& image, QWidget* source)>;

// The draggable square of one tile: the kind's icon on white, 36 by 36.
class DragItemView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 36;
    static constexpr int kDragGrowth = 3;  // the drag image is 3 larger on every side
    static constexpr double kClickSlop = 2;
    static constexpr double kHintDelay = 0.03;
    static constexpr double kFloatDuration = 0.2;
    static inline const QString kShadowRadiusKey = QStringLiteral("shadow-radius");
    static inline const QString kShadowOpacityKey = QStringLiteral("shadow-opacity");
    static inline const QString kShadowOffsetKey = QStringLiteral("shadow-offset");

    DragItemView(CatalogCreationType type, DragStarter starter, QWidget* parent = nullptr);
    ~DragItemView() override;

    CatalogCreationType type() const { return type_; }
    bool isFloating() const { return isFloating_; }
    // Raises or lowers the tile; every call first takes a shown hint away.
    void setFloating(bool floating, bool animated);
    // Shows the hint beside the tile in its window (after a short delay), or takes it away.
    void setHintHidden(bool hidden);
    // The hint while it is in a window (shown or about to be); null otherwise.
    VQImageView* hint() const;
    bool isDragging() const { return dragging_; }

    // The shadow as drawn by the tile's item view.
    double shadowRadius() const { return shadowRadius_; }
    double shadowOpacity() const { return shadowOpacity_; }
    double shadowOffset() const { return shadowOffset_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void setShadow(double radius, double opacity, double offset);
    void beginDrag();
    // The drag image: the kind's drag picture, 42 by 42, at the ratio of its screen.
    QPixmap dragImage() const;

    CatalogCreationType type_;
    DragStarter starter_;
    QPointF start_;
    std::unique_ptr<VQImageView> hint_;  // owned here while in no window; the window's content holds it while shown
    QPointer<VQImageView> shownHint_;
    bool dragging_ = false;
    bool pressed_ = false;
    bool isFloating_ = false;
    double shadowRadius_ = 0;
    double shadowOpacity_ = 0;
    double shadowOffset_ = 0;
};

// One tile: its drag view centred 6 above the middle of a 48-square view, the
// title under it. The view paints the drag view's shadow.
class InsertItem : public Toolbar::Item {
public:
    InsertItem(CatalogCreationType type, DragStarter starter);
    DragItemView* dragView() const { return dragView_; }
    QLabel* titleLabel() const { return titleLabel_; }

private:
    DragItemView* dragView_;
    QLabel* titleLabel_;
};

// The "Reorder"/"Done" button with its title under it.
class InsertActionItem : public Toolbar::Item {
public:
    InsertActionItem(const QString& title, const QString& imageName, Handler handler);
    VQButton* button() const { return button_; }
    QLabel* titleLabel() const { return titleLabel_; }

private:
    VQButton* button_;
    QLabel* titleLabel_;
};

class InsertPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int kWidth = 64;
    static constexpr int kItemSide = 48;

    // Tiles for the features `Config::has` reports.
    explicit InsertPanel(QWidget* parent = nullptr);
    // Tiles for the given features, drags through `starter` (none: a QDrag).
    InsertPanel(bool fonts, bool textStyles, DragStarter starter, QWidget* parent = nullptr);
    ~InsertPanel() override;

    template <typename Delegate>
    void setDelegate(Delegate* delegate) {
        delegate_.set(delegate);
    }

    // Detached: hidden and out of the page's layout. Attached: shown at the left
    // of its parent, as high as it. Attaching an attached panel changes nothing.
    void setPanelHidden(bool hidden);
    bool isAttached() const { return attached_; }
    // The edit look: "Done" in red with Ctrl+S while on, "Reorder" with Ctrl+E while off.
    void setEditing(bool editing);
    bool isEditing() const { return editing_; }

    const std::vector<std::shared_ptr<InsertItem>>& tiles() const { return tiles_; }
    InsertActionItem& editItem();
    // Ctrl+E while resting, Ctrl+S while editing: presses the edit item's button.
    QShortcut* editShortcut() const { return editShortcut_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeInParent();

    WeakDelegate<InsertPanelDelegate> delegate_;
    Toolbar* itemToolbar_;
    Toolbar* actionToolbar_;
    std::vector<std::shared_ptr<InsertItem>> tiles_;
    std::shared_ptr<InsertActionItem> editItem_;
    QShortcut* editShortcut_ = nullptr;
    bool attached_ = false;
    bool editing_ = false;
};

}  // namespace plimo::app
