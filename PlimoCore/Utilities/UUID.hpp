// New random UUIDs in the text form the whole system uses: upper-case hexadecimal
// with hyphens ("1B4E28BA-2FA1-11D2-883F-0016D3CCA427"). Any thread.
#pragma once

#include <string>

namespace plimo {

std::string newUUIDString();

}  // namespace plimo
