// A cell drawn as a button in one of the four button styles: an outline or a fill
// (rounded 3, inset half a point) and a centred 12-point label, lit while the cell
// is highlighted. The label's colour follows the highlight only: it is set when the
// highlight changes (red accent until the first change), while the shape follows
// the style at every redraw. A painted cell; GUI thread only.
#pragma once

#include <QColor>
#include <QString>

#include "PlimoApp/PUIKit/Collection/CollectionCell.hpp"
#include "PlimoApp/PUIKit/VQButton.hpp"

namespace plimo::app {

class ButtonCell : public CollectionCell {
    Q_OBJECT

public:
    static constexpr const char* kReuseIdentifier = "ButtonCell";
    static constexpr int kLabelInset = 4;

    explicit ButtonCell(QObject* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    PMButtonStyle style() const { return style_; }
    void setStyle(PMButtonStyle style);
    QColor textColor() const { return textColor_; }

    // The label's colour for the style and highlight.
    virtual void updateTextColor();

    // The shape: filled or only stroked, in which colour.
    struct Shape {
        bool filled;
        QColor color;
    };
    static Shape shape(PMButtonStyle style, bool highlighted);
    static QColor labelColor(PMButtonStyle style, bool highlighted);

    void setHighlighted(bool highlighted, bool animated) override;
    void applyLayoutAttributes(const QRect& frame, bool animated) override;
    void paint(QPainter& painter) override;

private:
    QString text_;
    PMButtonStyle style_ = PMButtonStyle::secondary;
    QColor textColor_;
};

}  // namespace plimo::app
