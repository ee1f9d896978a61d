// `plimo sync`: one sync of the remembered user's store from the terminal. It
// pushes the local changes and pulls the server's, then syncs the content of the
// version in use of every kit the user may open, printing each step as it goes
// ("Pushing 3 items", "Found 12 kits", "Icons v0: done") and a summary of what the
// store holds and what still waits. Exit code 0 when everything went through, 1
// otherwise (also without a remembered user). Requires: the main thread and an
// installed Config.
#pragma once

namespace plimo::cli {

int sync();

}  // namespace plimo::cli
