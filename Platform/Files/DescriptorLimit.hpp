// How many files, sockets and pipes (descriptors) this process may hold open at
// once: the soft limit of RLIMIT_NOFILE, which the system starts most programs with
// at 1,024 however many it would allow.
#pragma once

#include <cstddef>

namespace plimo {

// The soft limit now; a very large number when there is none.
std::size_t openDescriptorLimit();

// Raises the soft limit to the hard one (a program that serves many peers needs room
// beyond the usual 1,024) and answers the limit then in force; the limit stays as it
// was when it may not be raised.
std::size_t raiseOpenDescriptorLimit();

}  // namespace plimo
