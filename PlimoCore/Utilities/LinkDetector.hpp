// Finds the web and mail links in plain text.
// Only three kinds of link are ever reported, so that text from other users can
// never become a link that runs a program or opens a local file:
//   - "http://..." and "https://...", and "www...." read as "http://www....";
//   - "mailto:...", and bare e-mail addresses read as "mailto:" + the address.
// Any other scheme (file:, javascript:, ftp:, custom schemes) is never a link.
// Stateless; any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace plimo {

struct DetectedLink {
    std::size_t location = 0;  // byte range of the link in the searched text
    std::size_t length = 0;
    std::string url;  // the link's URL: its text, with "http://" or "mailto:" put in front when bare

    bool operator==(const DetectedLink&) const = default;
};

// The pattern detectLinks() searches with (UTF, Unicode properties, caseless).
// Group 1: a web link with its scheme or "www."; group 2: a mailto link; group 3: a
// bare e-mail address. A link must not be glued to a word, an address or a path in
// front of it, so "xhttp://" or ".../http://" start none.
inline constexpr std::string_view kLinkPattern = R"((?<![\w@.+\-/]))"
                                                 R"((?:((?:https?://|www\.)[^\s<>"]+))"
                                                 R"(|(mailto:[^\s<>"]+))"
                                                 R"(|([\w.%+\-]+@(?:[\w\-]+\.)+\p{L}{2,}(?![\w\-]))))";

// The links of `text` in text order. A link ends before white space, "<", ">" or a
// double quote; trailing sentence punctuation (".", ",", ":", ";", "!", "?", "'")
// and closing brackets without an opening one inside the link are not part of it.
// Text that is not well-formed UTF-8 holds no links.
[[nodiscard]] std::vector<DetectedLink> detectLinks(std::string_view text);

}  // namespace plimo
