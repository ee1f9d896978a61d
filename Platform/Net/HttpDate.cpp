/*
 * Hands the text to libcurl's date parser and turns its failure value, -1, into none.
 */
#include "Platform/Net/HttpDate.hpp"

#include <curl/curl.h>

namespace plimo {

std::optional<std::time_t> parseHttpDate(const std::string& text) {
    const std::time_t seconds = curl_getdate(text.c_str(), nullptr);
    if (seconds == -1) {
        return std::nullopt;
    }
    return seconds;
}

}  // namespace plimo
