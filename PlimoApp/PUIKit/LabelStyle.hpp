// The look of the kit's plain text: the application's font at a pixel size,
// regular or bold, in one colour. GUI thread only (fonts need the QApplication).
#pragma once

#include <QColor>
#include <QFont>

class QWidget;

namespace plimo::app {

// The application's font at `pixelSize`, bold when asked.
QFont systemFont(int pixelSize, bool bold = false);

// Sets `widget`'s font to systemFont(pixelSize, bold) and its text colour to `color`.
void styleText(QWidget& widget, int pixelSize, bool bold, const QColor& color);

}  // namespace plimo::app
