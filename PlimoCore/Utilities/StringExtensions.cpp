#include "PlimoCore/Utilities/StringExtensions.hpp"

#include <memory>

#include <unicode/normalizer2.h>
#include <unicode/ubrk.h>
#include <unicode/ucasemap.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include "Platform/Diagnostics/Fatal.hpp"
#include "Platform/Store/TextFolding.hpp"
#include "Platform/Text/AsciiCase.hpp"

namespace plimo {
namespace {

// ICU's UTF-8 macros index with 32-bit integers; texts this long never occur here.
int32_t checkedLength(std::string_view text) {
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        fatal("text longer than 2 GiB");
    }
    return static_cast<int32_t>(text.size());
}

// The root locale's case map: the same mapping whatever the process locale is.
// Opened once; ICU allows concurrent use of one map for these calls.
const UCaseMap* rootCaseMap() {
    static const UCaseMap* const map = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCaseMap* opened = ucasemap_open("", U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            fatal("ICU case map could not be opened");
        }
        return opened;
    }();
    return map;
}

using CaseFunction = int32_t (*)(const UCaseMap*, char*, int32_t, const char*, int32_t, UErrorCode*);

std::string mapCase(std::string_view text, CaseFunction function) {
    const int32_t length = checkedLength(text);
    // Most mappings keep the length; the first call reports the size when they do not.
    std::string result(text.size(), '\0');
    UErrorCode status = U_ZERO_ERROR;
    int32_t needed =
        function(rootCaseMap(), result.data(), static_cast<int32_t>(result.size()), text.data(), length, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.assign(static_cast<std::size_t>(needed), '\0');
        status = U_ZERO_ERROR;
        needed = function(rootCaseMap(), result.data(), needed, text.data(), length, &status);
    }
    if (U_FAILURE(status)) {
        fatal("ICU case mapping failed");
    }
    result.resize(static_cast<std::size_t>(needed));
    return result;
}

bool isWhiteSpace(UChar32 c) {
    if (c >= 0 && c < 0x80) {
        // The property's ASCII members, answered without a lookup: most text is ASCII.
        return c == ' ' || (c >= '\t' && c <= '\r');
    }
    return c >= 0 && u_hasBinaryProperty(c, UCHAR_WHITE_SPACE);
}

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};

struct TextCloser {
    void operator()(UText* text) const { utext_close(text); }
};

// A character break iterator per thread: opening one loads rules, and an iterator
// may not be shared between threads.
UBreakIterator* characterBreaks() {
    thread_local const std::unique_ptr<UBreakIterator, BreakIteratorCloser> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        UBreakIterator* opened = ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status);
        if (U_FAILURE(status)) {
            fatal("ICU character break iterator could not be opened");
        }
        return std::unique_ptr<UBreakIterator, BreakIteratorCloser>(opened);
    }();
    return iterator.get();
}

// Calls `visit(offset)` with the byte offset after each grapheme cluster of `text`
// until it returns false.
template <typename Visit>
void forEachGraphemeEnd(std::string_view text, Visit visit) {
    UErrorCode status = U_ZERO_ERROR;
    const std::unique_ptr<UText, TextCloser> utext(utext_openUTF8(nullptr, text.data(), checkedLength(text), &status));
    UBreakIterator* breaks = characterBreaks();
    ubrk_setUText(breaks, utext.get(), &status);
    if (U_FAILURE(status)) {
        fatal("ICU break iterator could not take the text");
    }
    ubrk_first(breaks);
    for (int32_t end = ubrk_next(breaks); end != UBRK_DONE; end = ubrk_next(breaks)) {
        if (!visit(static_cast<std::size_t>(end))) {
            break;
        }
    }
    // Leave no pointer to `text` behind in the thread's iterator.
    UErrorCode ignored = U_ZERO_ERROR;
    ubrk_setText(breaks, nullptr, 0, &ignored);
}

}  // namespace

std::string lowercased(std::string_view text) {
    // In the root locale ASCII letters map only to ASCII letters: keys, names and
    // query items, nearly always ASCII, stay off ICU's slower path.
    return isAscii(text) ? asciiLowercased(text) : mapCase(text, ucasemap_utf8ToLower);
}

std::string uppercased(std::string_view text) { return mapCase(text, ucasemap_utf8ToUpper); }

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return a == b || lowercased(a) == lowercased(b); }

std::string joined(const std::vector<std::string>& pieces, std::string_view separator) {
    std::string text;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) {
            text += separator;
        }
        text += pieces[i];
    }
    return text;
}

std::vector<std::string_view> split(std::string_view text, char separator) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (true) {
        const std::size_t found = text.find(separator, start);
        if (found == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, found - start));
        start = found + 1;
    }
}

std::string_view trimmingWhitespaceAndNewlines(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = checkedLength(text);
    int32_t start = 0;
    while (start < length) {
        int32_t next = start;
        UChar32 c;
        U8_NEXT(bytes, next, length, c);
        if (!isWhiteSpace(c)) {
            break;
        }
        start = next;
    }
    int32_t end = length;
    while (end > start) {
        int32_t previous = end;
        UChar32 c;
        U8_PREV(bytes, start, previous, c);
        if (!isWhiteSpace(c)) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start));
}

bool isBlank(std::string_view text) { return trimmingWhitespaceAndNewlines(text).empty(); }

std::optional<std::string> trimmedNonEmpty(std::string_view text) {
    const std::string_view trimmed = trimmingWhitespaceAndNewlines(text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return std::string(trimmed);
}

std::optional<std::string> trimmedNonEmpty(const std::optional<std::string>& text) {
    return text ? trimmedNonEmpty(std::string_view(*text)) : std::nullopt;
}

std::string folded(std::string_view text, FoldOptions options) {
    // One folding for the whole program: the store's searches use the same one.
    return foldText(text, options.caseInsensitive, options.diacriticInsensitive);
}

std::size_t graphemeCount(std::string_view text) {
    std::size_t count = 0;
    forEachGraphemeEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string_view prefixGraphemes(std::string_view text, std::size_t count) {
    // A cluster holds at least one byte, so a text of at most `count` bytes is whole.
    if (text.size() <= count) {
        return text;
    }
    if (count == 0) {
        return text.substr(0, 0);
    }
    std::size_t end = text.size();
    std::size_t seen = 0;
    forEachGraphemeEnd(text, [&](std::size_t offset) {
        if (++seen == count) {
            end = offset;
            return false;
        }
        return true;
    });
    return text.substr(0, end);
}

bool isValidUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t length = checkedLength(text);
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

}  // namespace plimo
