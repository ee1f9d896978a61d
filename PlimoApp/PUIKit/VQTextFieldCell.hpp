// Single-line text fields that place their text either centred vertically by the
// font's line height or at fixed insets: VQTextFieldCell, and VQSecureTextFieldCell
// for passwords. The placement is the pure adjustedTextFrame(); the fields turn it
// into their text margins. GUI thread only (the fields).
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QPointF>
#include <QRectF>

namespace plimo::app {

struct TextFrameOptions {
    bool centerVertically = true;
    double verticalOffset = 0;  // added to the text rectangle's y after placement
    QPointF textInsets;         // x: the side insets and the rectangle's x; y: used when not centring
};

// The text rectangle of a field frame. Centring: h = the font's bounding height
// rounded up, dy = floor((frame height - h) / 2); else dy = textInsets.y. The frame
// is inset by textInsets.x at the sides and dy at top and bottom; the result's x
// is textInsets.x itself (not the frame's x plus it) and its y moves by
// verticalOffset. `fontHeight` is the font's bounding height.
QRectF adjustedTextFrame(const QRectF& frame, double fontHeight, const TextFrameOptions& options);

class VQTextFieldCell : public QLineEdit {
    Q_OBJECT

public:
    explicit VQTextFieldCell(QWidget* parent = nullptr);

    // Changes take effect at the next layout.
    TextFrameOptions options;

    // The text rectangle for the field's current size and font.
    QRectF textFrame() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateMargins();
};

class VQSecureTextFieldCell : public VQTextFieldCell {
    Q_OBJECT

public:
    explicit VQSecureTextFieldCell(QWidget* parent = nullptr);
};

}  // namespace plimo::app
