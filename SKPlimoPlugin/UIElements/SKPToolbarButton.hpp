// The toolbar's icon button. With `custom` on it has the toolbar's own look: a
// light wash under the pointer, no pressed shading, half transparent while
// disabled; with `keepHighlighted` it stays highlighted (and washed) once pressed.
// Without `custom` it is a plain push button.
#pragma once

#include <QPushButton>

namespace skp {

class SKPToolbarButton : public QPushButton {
    Q_OBJECT
public:
    explicit SKPToolbarButton(const QString& title = QString(), QWidget* parent = nullptr);

    void setCustom(bool on);
    void setKeepHighlighted(bool on) { keepHighlighted_ = on; }
    void setHovered(bool hovered) { hovered_ = hovered; }
    // Off is refused while `keepHighlighted` is on.
    void setHighlighted(bool on);

    bool custom() const { return custom_; }
    bool hovered() const { return hovered_; }
    bool highlighted() const { return highlighted_; }
    // The opacity the button is drawn with: half while disabled in the custom look.
    double shownOpacity() const { return custom_ && !isEnabled() ? 0.5 : 1.0; }
    // The wash under the pointer, in the custom look only.
    bool showsHoverWash() const { return custom_ && hovered_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool custom_ = false;
    bool keepHighlighted_ = false;
    bool hovered_ = false;
    bool highlighted_ = false;
};

}  // namespace skp
