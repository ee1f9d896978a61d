// Turns SIGTERM, SIGINT and SIGHUP into an orderly quit of the event loop: the
// handler only writes a byte to a pipe, and the GUI thread quits when it reads it,
// so the usual termination (saving the window frame, storing an edit in progress,
// closing the session) runs. Nothing is asked: unsynced changes sync at the next start.
// Call once on the GUI thread after the QApplication exists.
#pragma once

namespace plimo::app {

void quitOnTerminationSignals();

}  // namespace plimo::app
