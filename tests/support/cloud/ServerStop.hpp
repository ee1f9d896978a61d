// Stopping a local HTTP server that clients keep connections to.
#pragma once

namespace httplib {
class Server;
}

namespace plimo::test {

// Stops `server`, which listens on 127.0.0.1:`port`, and ends the reading side of
// every connection it accepted. The server keeps a connection that a client may use
// again, a pool thread waiting on it until its idle time runs out, and the thread
// that runs the server ends only after those threads: with nothing more to read,
// each finishes the answer it may be writing and closes at once.
void stopServerAtOnce(httplib::Server& server, int port);

}  // namespace plimo::test
