// The account commands of the command-line front: `plimo login [EMAIL]`, `plimo
// logout` and `plimo status`. Each runs the framework's own path, runs the main
// queue while it waits (as an application's event loop does), prints its answer
// on standard output and its failure on standard error, and returns the exit code:
// 0 done, 1 failed. Requires: the main thread and an installed Config.
#pragma once

#include <optional>
#include <string>

namespace plimo::cli {

// Signs in as `email` (asked for when none) with a password read from the
// terminal without echo, or from standard input when that is no terminal; makes
// the session current, prints the account and where its store lives, then closes
// the session with the user remembered.
int login(std::optional<std::string> email);

// Signs out: forgets the remembered user and the stored credentials.
int logout();

// Prints the remembered user; when there is one, reads its account from the store
// (read-only, without the library's lock), asks the service who the user is and
// prints the account, the service, the store and the service's notices; a refusal
// by the service fails with its reason. Writes nothing: no session opens, the
// service's answer is not saved. Says when sign-ins are not kept on this machine.
int status();

}  // namespace plimo::cli
