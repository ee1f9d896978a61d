/*
 * Stops the process on the spot with a compiler trap.
 */
#include "PlimoCore/Reporting/Debug.hpp"

namespace plimo {

// Nothing unwinds: no destructors or exit handlers run.
void Debug::crash() { __builtin_trap(); }

}  // namespace plimo
