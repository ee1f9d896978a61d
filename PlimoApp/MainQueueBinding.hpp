// Binds the framework's main queue to Qt's event loop: work that any thread puts
// on the main queue runs on the GUI thread at the loop's next turn. Call once on
// the GUI thread after the QApplication exists.
#pragma once

namespace plimo::app {

void bindMainQueueToEventLoop();

}  // namespace plimo::app
