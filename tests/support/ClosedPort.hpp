// A loopback port for tests of connection failures.
#pragma once

namespace plimo::test {

// A port on 127.0.0.1 that was free a moment ago, so nothing listens on it.
int closedPort();

}  // namespace plimo::test
