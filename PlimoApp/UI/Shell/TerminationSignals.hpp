// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop: the
// handler only writes a byte to a pipe, and the GUI thread quits when it reads it,
// so the usual termination (saving the window frame, closing the session) runs.
// Call once on the GUI thread after the QApplication exists.
#pragma once

namespace plimo::app {

void quitOnTerminationSignals();

}  // namespace plimo::app
