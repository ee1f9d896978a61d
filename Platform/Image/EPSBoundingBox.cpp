/*
 * Finds the bounding box an EPS file declares, without running its PostScript. The PostScript
 * section is located first, then its header comments are scanned for both box keys, and the
 * trailer is read only if a header value defers to it. The high-resolution box is preferred to the
 * plain one. Until the numbers are parsed, everything is a view into the caller's bytes, so those
 * must stay alive during the call.
 */
#include "Platform/Image/EPSBoundingBox.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <string_view>

namespace plimo {
namespace {

constexpr std::string_view kHiResKey = "%%HiResBoundingBox:";
constexpr std::string_view kKey = "%%BoundingBox:";

// Requires four bytes from `at` on. Each byte is widened before its shift, so a top byte of 0x80
// or more does not overflow a signed int. The bytes 1E 00 00 00 give 30.
std::uint32_t readLittleEndian32(std::span<const std::uint8_t> bytes, std::size_t at) {
    return std::uint32_t{bytes[at]} | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16) |
           (std::uint32_t{bytes[at + 3]} << 24);
}

// The PostScript text: the whole input, or the section a DOS-EPS header names
// (none when that section lies outside the input).
std::optional<std::string_view> postScriptOf(std::span<const std::uint8_t> bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!text.starts_with("\xc5\xd0\xd3\xc6")) {
        return text;
    }
    if (bytes.size() < 12) {
        return std::nullopt;
    }
    const std::uint64_t offset = readLittleEndian32(bytes, 4);
    const std::uint64_t length = readLittleEndian32(bytes, 8);
    // The offset is tested first so that the subtraction cannot wrap. With 100 bytes, offset 30
    // and length 80, 80 exceeds the remaining 70 and the result is none.
    if (offset > bytes.size() || length > bytes.size() - offset) {
        return std::nullopt;
    }
    return text.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
}

// Splits `text` into lines at CR, LF or CR LF.
class Lines {
public:
    explicit Lines(std::string_view text) : rest_(text) {}
    bool next(std::string_view& line) {
        if (rest_.empty()) {
            return false;
        }
        const std::size_t end = rest_.find_first_of("\r\n");
        line = rest_.substr(0, end);
        if (end == std::string_view::npos) {
            rest_ = {};
        } else {
            // CR LF has to count as one break: taken as two, it would yield an empty line, which
            // ends the header scan in findKeys().
            const std::size_t skip = rest_.substr(end).starts_with("\r\n") ? 2 : 1;
            rest_.remove_prefix(end + skip);
        }
        return true;
    }

private:
    std::string_view rest_;
};

std::string_view trimmed(std::string_view text) {
    const std::size_t start = text.find_first_not_of(" \t");
    if (start == std::string_view::npos) {
        return {};
    }
    const std::size_t end = text.find_last_not_of(" \t");
    return text.substr(start, end - start + 1);
}

// Four numbers separated by blanks, read in the C locale whatever the process's.
std::optional<EPSBoundingBox> parseBox(std::string_view value) {
    std::array<double, 4> numbers{};
    for (double& number : numbers) {
        value = trimmed(value);
        const char* const end = value.data() + value.size();
        // from_chars skips no leading blanks, hence the trimming before each number.
        const std::from_chars_result read = std::from_chars(value.data(), end, number);
        if (read.ec != std::errc{} || !std::isfinite(number)) {
            return std::nullopt;
        }
        value.remove_prefix(static_cast<std::size_t>(read.ptr - value.data()));
        // A number must end at a blank or at the end of the value, so "10,20" and "12pt" are
        // refused rather than read in part.
        if (!value.empty() && value.front() != ' ' && value.front() != '\t') {
            return std::nullopt;
        }
    }
    if (!trimmed(value).empty()) {
        return std::nullopt;
    }
    EPSBoundingBox box{numbers[0], numbers[1], numbers[2], numbers[3]};
    // Written as negated comparisons so that NaN fails too. Finite numbers can still be too far
    // apart for a double, so the sizes are tested for infinity as well. "0 0 612 792" passes.
    if (!(box.width() > 0) || !(box.height() > 0) || !std::isfinite(box.width()) || !std::isfinite(box.height())) {
        return std::nullopt;
    }
    return box;
}

struct Found {
    // Unset means the key did not occur; a key with nothing after it is set to an empty view,
    // which parseBox() refuses.
    std::optional<std::string_view> hiRes;
    std::optional<std::string_view> plain;
};

// The values of the two keys in `text`; in the header (stopping at
// "%%EndComments" or the first line that is no comment) the first of each wins, in
// the trailer the last.
Found findKeys(std::string_view text, bool header) {
    Found found;
    Lines lines(text);
    std::string_view line;
    bool first = true;
    while (lines.next(line)) {
        // The first line is exempt from the "%" test, so a header whose opening line is no comment
        // is still searched.
        if (header && (line.starts_with("%%EndComments") || (!first && !line.starts_with("%")))) {
            break;
        }
        first = false;
        if (line.starts_with(kHiResKey) && (!header || !found.hiRes)) {
            found.hiRes = trimmed(line.substr(kHiResKey.size()));
        } else if (line.starts_with(kKey) && (!header || !found.plain)) {
            found.plain = trimmed(line.substr(kKey.size()));
        }
    }
    return found;
}

}  // namespace

std::optional<EPSBoundingBox> readEPSBoundingBox(std::span<const std::uint8_t> bytes) {
    const std::optional<std::string_view> text = postScriptOf(bytes);
    if (!text) {
        return std::nullopt;
    }
    const Found header = findKeys(*text, true);
    std::optional<Found> trailer;
    const auto valueOf = [&](std::optional<std::string_view> Found::*key) -> std::optional<EPSBoundingBox> {
        const std::optional<std::string_view> value = header.*key;
        if (!value) {
            return std::nullopt;
        }
        if (*value != "(atend)") {
            return parseBox(*value);
        }
        // Scanned at most once and only on demand; both keys share the result. The search runs
        // from the end of the text, so the last "%%Trailer" counts. Without one, an empty Found is
        // stored and the deferred keys give none.
        if (!trailer) {
            const std::size_t at = text->rfind("%%Trailer");
            trailer = at == std::string_view::npos ? Found{} : findKeys(text->substr(at), false);
        }
        const std::optional<std::string_view> late = (*trailer).*key;
        return late ? parseBox(*late) : std::nullopt;
    };
    // A high-resolution value that is present but malformed also gives none here, so the plain box
    // still gets its turn.
    if (std::optional<EPSBoundingBox> box = valueOf(&Found::hiRes)) {
        return box;
    }
    return valueOf(&Found::plain);
}

}  // namespace plimo
