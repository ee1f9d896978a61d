// Case mapping of the ASCII letters only, for protocol and file-system text
// (URL schemes and hosts, file extensions) whose case rules are ASCII whatever
// the locale. Pure functions: any thread.
#pragma once

#include <string>
#include <string_view>

namespace plimo {

// `text` with A-Z lower-cased and every other byte kept.
inline std::string asciiLowercased(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return result;
}

}  // namespace plimo
