// The kit's own icons: SVG files compiled into the program as Qt resources under
// ":/icons/" ("search" is ":/icons/search.svg"). GUI thread (images need the
// QApplication).
#pragma once

#include <QImage>
#include <QString>

namespace plimo::app {

// Registers the resources of the application library. Call once after the
// QApplication exists; a static library's resources do not register themselves.
void registerAppResources();

// The icon `name` drawn at `size` pixels times `devicePixelRatio`, black on
// clear, ready for tinted(); a null image for an unknown name.
QImage iconImage(const QString& name, QSize size, double devicePixelRatio = 1);

}  // namespace plimo::app
