// Text helpers shared by the stand-in cloud service's routes.
#pragma once

#include <string>

namespace plimo::test {

// `text` with the ASCII letters in lower case, every other byte as it is.
inline std::string lowerASCII(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

}  // namespace plimo::test
