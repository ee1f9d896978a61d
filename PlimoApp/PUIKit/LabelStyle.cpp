#include "PlimoApp/PUIKit/LabelStyle.hpp"

#include <QApplication>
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
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    widget.setPalette(palette);
}

}  // namespace plimo::app
