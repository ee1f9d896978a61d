/*
 * Changes a copy of the font or palette and sets it back on the widget, so its other settings
 * survive. makeTextLabel() goes through styleText(), which joins systemFont() and setTextColor().
 */
#include "PlimoApp/PUIKit/LabelStyle.hpp"

#include <QApplication>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace plimo::app {

QFont systemFont(int pixelSize, bool bold) {
    QFont font = QApplication::font();
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

void styleText(QWidget& widget, int pixelSize, bool bold, const QColor& color) {
    widget.setFont(systemFont(pixelSize, bold));
    setTextColor(widget, color);
}

void setTextColor(QWidget& widget, const QColor& color) {
    QPalette palette = widget.palette();
    // A label draws its text in WindowText and a line edit in Text; setting both serves either.
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

QLabel* makeTextLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color) {
    auto* label = new QLabel(parent);
    // QLabel's default mode would show text that looks like HTML as rich text.
    label->setTextFormat(Qt::PlainText);
    styleText(*label, pixelSize, bold, color);
    return label;
}

}  // namespace plimo::app
