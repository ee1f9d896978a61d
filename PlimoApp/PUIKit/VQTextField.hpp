// The kit's text field: a frameless line edit that paints its own rounded
// background and border, fades in a hover background while the pointer is over
// it, draws its placeholder in a colour of its own and reports focus gains and
// losses through focusChanged.
//
// With allowWindowDrag, a press on an unfocused field does not start editing: up
// to two drag moves and the release focuses the field, a third move starts moving
// a frameless window instead. Keyboard focus (Tab) is never refused. Editing
// notices go to the debug log and never carry the text.
//
// Undo and Redo keys reach the field only while it has a step of its own to undo
// or redo; otherwise they go on to the window's Undo and Redo commands, so that
// after the field was emptied by its owner (a tag just added) Undo takes back the
// change made in the library. GUI thread only.
#pragma once

#include <QColor>
#include <QLineEdit>
#include <functional>
#include <optional>

namespace plimo::app {

class VQTextField : public QLineEdit {
    Q_OBJECT
    // What the background shows now; the hover fades animate it.
    Q_PROPERTY(QColor displayedBackground READ displayedBackground WRITE setDisplayedBackground)

public:
    explicit VQTextField(QWidget* parent = nullptr);

    // Faded in on entry while the field is editable and enabled; none: no fades.
    std::optional<QColor> hoverBackgroundColor() const { return hoverBackgroundColor_; }
    void setHoverBackgroundColor(std::optional<QColor> color) { hoverBackgroundColor_ = std::move(color); }
    double fadeDuration() const { return fadeDuration_; }  // 0.2 s at first
    void setFadeDuration(double seconds) { fadeDuration_ = seconds; }
    std::optional<QColor> backgroundColor() const { return backgroundColor_; }
    void setBackgroundColor(std::optional<QColor> color);
    double cornerRadius() const { return cornerRadius_; }
    void setCornerRadius(double radius);
    double borderWidth() const { return borderWidth_; }
    void setBorderWidth(double width);
    QColor borderColor() const { return borderColor_; }  // light grey at first
    void setBorderColor(const QColor& color);
    QColor placeholderColor() const { return placeholderColor_; }  // light grey at first
    void setPlaceholderColor(const QColor& color);

    bool allowWindowDrag() const { return allowWindowDrag_; }
    void setAllowWindowDrag(bool allow);
    // Drag moves since the last press.
    int dragCount() const { return dragged_; }

    // Called with true when the field gains focus and with false at every end of
    // editing (focus lost or Return), whether or not a gain was reported.
    std::function<void(VQTextField*, bool)> focusChanged;

    QColor displayedBackground() const { return displayedBackground_; }
    void setDisplayedBackground(const QColor& color);

    static constexpr int kMaxClickDrags = 2;
    static constexpr int kWindowMoveDrags = 3;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void endEditing();

    std::optional<QColor> hoverBackgroundColor_;
    double fadeDuration_ = 0.2;
    std::optional<QColor> backgroundColor_;
    double cornerRadius_ = 0;
    double borderWidth_ = 0;
    QColor borderColor_ = Qt::lightGray;
    QColor placeholderColor_ = Qt::lightGray;
    bool allowWindowDrag_ = false;
    int dragged_ = 0;
    bool swallowedPress_ = false;
    bool windowMoving_ = false;
    QColor displayedBackground_;
};

}  // namespace plimo::app
