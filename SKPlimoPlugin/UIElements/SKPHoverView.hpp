// A view that follows the pointer: its background changes while the pointer is
// over it, and its delegate hears of every change. Hover comes from enter and
// leave events; a view shown, moved or reused under a still pointer (which sends
// no event) checks the pointer's place itself.
#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

namespace skp {

class SKPHoverView;

class SKPHoverViewDelegate {
public:
    virtual ~SKPHoverViewDelegate() = default;
    virtual void hoverViewDidChangeHoverState(SKPHoverView& view, bool hovered) = 0;
};

class SKPHoverView : public QWidget {
    Q_OBJECT
public:
    explicit SKPHoverView(QWidget* parent = nullptr);

    // The fill while the pointer is away, and while it is over the view.
    void setBackgroundColor(std::optional<QColor> color) { backgroundColor_ = std::move(color); }
    void setHighlightedBackgroundColor(std::optional<QColor> color) { highlightedBackgroundColor_ = std::move(color); }
    // Not owned; it must outlive the view or be cleared first.
    void setDelegate(SKPHoverViewDelegate* delegate) { delegate_ = delegate; }
    void setHovered(bool hovered) { hovered_ = hovered; }

    bool hovered() const { return hovered_; }
    // The fill in effect: under the pointer only the highlight shows (none without
    // one), away from it only the normal background.
    std::optional<QColor> shownBackground() const;
    // Turns hover off (telling the delegate) before the view is reused.
    void resetHoverState();
    // Sets the hover state from where the pointer is now (while shown).
    void recheckHover();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void pointerEntered();
    void pointerExited();

    std::optional<QColor> backgroundColor_;
    std::optional<QColor> highlightedBackgroundColor_;
    SKPHoverViewDelegate* delegate_ = nullptr;
    bool hovered_ = false;
};

}  // namespace skp
