// The look of the kit's plain text: the application's font at a pixel size,
// regular or bold, in one colour. GUI thread only (fonts need the QApplication).
#pragma once

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace plimo::app {

// The application's font at `pixelSize`, bold when asked.
QFont systemFont(int pixelSize, bool bold = false);

// Sets `widget`'s font to systemFont(pixelSize, bold) and its text colour to `color`.
void styleText(QWidget& widget, int pixelSize, bool bold, const QColor& color);

// Sets the colour of `widget`'s text.
void setTextColor(QWidget& widget, const QColor& color);

// A label on `parent` that shows its text as plain text, styled by styleText().
QLabel* makeTextLabel(QWidget* parent, int pixelSize, bool bold, const QColor& color);

}  // namespace plimo::app
