#include "PlimoCore/Models/Catalog/InlineNoteMarkdown.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Utilities/DrawingTheme.hpp"
#include "PlimoCore/Utilities/LinkDetector.hpp"

namespace plimo {
namespace {

constexpr double kIndentPerLevel = 18;  // points
constexpr std::size_t kMaxDepth = 8;    // deeper lists render at this depth
constexpr std::string_view kRule = "────────────────────────";

enum class LineKind { blank, rule, bullet, ordered, text };

struct Line {
    LineKind kind = LineKind::text;
    std::string_view text;    // the whole line, or an item's text after its marker
    std::size_t indent = 0;   // columns before the first character (a tab counts 4)
    std::size_t content = 0;  // an item's text column
    std::int64_t number = 0;  // an ordered item's number
};

bool isSpace(char c) { return c == ' ' || c == '\t'; }

Line classify(std::string_view line) {
    Line result;
    result.text = line;
    std::size_t i = 0;
    while (i < line.size() && isSpace(line[i])) {
        result.indent += line[i] == '\t' ? 4 : 1;
        ++i;
    }
    if (i == line.size()) {
        result.kind = LineKind::blank;
        return result;
    }
    const char first = line[i];
    if (result.indent <= 3 && (first == '-' || first == '*' || first == '_')) {
        std::size_t marks = 0;
        bool onlyMarks = true;
        for (std::size_t j = i; j < line.size(); ++j) {
            if (line[j] == first) {
                ++marks;
            } else if (!isSpace(line[j])) {
                onlyMarks = false;
                break;
            }
        }
        if (onlyMarks && marks >= 3) {
            result.kind = LineKind::rule;
            return result;
        }
    }
    std::size_t afterMarker = 0;
    if (first == '-' || first == '*' || first == '+') {
        afterMarker = i + 1;
        result.kind = LineKind::bullet;
    } else {
        std::size_t j = i;
        std::int64_t number = 0;
        while (j < line.size() && j - i < 9 && line[j] >= '0' && line[j] <= '9') {
            number = number * 10 + (line[j] - '0');
            ++j;
        }
        if (j > i && j < line.size() && (line[j] == '.' || line[j] == ')')) {
            afterMarker = j + 1;
            result.kind = LineKind::ordered;
            result.number = number;
        }
    }
    if (result.kind == LineKind::text || (afterMarker < line.size() && !isSpace(line[afterMarker]))) {
        result.kind = LineKind::text;  // a marker must be followed by white space or end the line
        return result;
    }
    std::size_t textStart = afterMarker;
    while (textStart < line.size() && isSpace(line[textStart])) {
        ++textStart;
    }
    result.content = result.indent + (afterMarker - i) + 1;
    result.text = line.substr(textStart);
    return result;
}

std::vector<std::string_view> splitLines(std::string_view source) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    while (start <= source.size()) {
        const std::size_t end = source.find('\n', start);
        std::string_view line =
            source.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        lines.push_back(line);
        if (end == std::string_view::npos) {
            break;
        }
        start = end + 1;
    }
    return lines;
}

struct OpenList {
    std::size_t markerIndent;
    std::size_t content;
    bool ordered;
    std::int64_t next;
};

std::string_view bulletFor(std::size_t depth) {
    static constexpr std::string_view bullets[] = {"•", "◦", "▪"};
    return bullets[std::min<std::size_t>(depth, 2)];
}

// The inline markup of one line: strong text ("**", "__"), emphasis ("*", "_") and
// links "[label](url)" whose URL is a web or mail address. Code spans keep their
// text, markers included, and a backslash before one of the marker characters shows
// that character as it is. Markers that find no partner are text.
class InlineMarkup {
public:
    explicit InlineMarkup(StyledText& out) : out_(out) {}

    void append(std::string_view text, const StyledText::Attributes& attributes) {
        std::string plain;
        const auto flush = [&] {
            if (!plain.empty()) {
                out_.append(plain, attributes);
                plain.clear();
            }
        };
        std::size_t i = 0;
        while (i < text.size()) {
            const char c = text[i];
            if (c == '\\' && i + 1 < text.size() && isEscapable(text[i + 1])) {
                plain += text[i + 1];
                i += 2;
            } else if (c == '`') {
                const std::size_t end = codeSpanEnd(text, i);
                plain.append(text.substr(i, end - i));
                i = end;
            } else if ((c == '*' || c == '_') && runLength(text, i) == 1) {
                if (const auto close = closingMarkers(text, i, 1)) {
                    flush();
                    append(text.substr(i + 1, *close - i - 1), emphasis(attributes));
                    i = *close + 1;
                } else {
                    plain += c;
                    ++i;
                }
            } else if ((c == '*' || c == '_') && runLength(text, i) >= 2) {
                if (const auto close = closingMarkers(text, i, 2)) {
                    flush();
                    append(text.substr(i + 2, *close - i - 2), strong(attributes));
                    i = *close + 2;
                } else {
                    const std::size_t run = runLength(text, i);
                    plain.append(text.substr(i, run));
                    i += run;
                }
            } else if (c == '[') {
                std::string_view label;
                std::string url;
                const std::size_t end = linkEnd(text, i, label, url);
                if (end == i) {
                    plain += c;
                    ++i;
                    continue;
                }
                flush();
                StyledText::Attributes linked = attributes;
                linked.link = url;
                linked.underlineStyle = StyledText::LineStyle::single;
                linked.cursor = StyledText::Cursor::pointingHand;
                append(label, linked);
                i = end;
            } else {
                plain += c;
                ++i;
            }
        }
        flush();
    }

private:
    static bool isEscapable(char c) { return std::string_view("\\`*_[]()").find(c) != std::string_view::npos; }

    static bool isWordCharacter(char c) {
        // Bytes of multi-byte UTF-8 characters count as word characters too.
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
               static_cast<unsigned char>(c) >= 0x80;
    }

    static std::size_t runLength(std::string_view text, std::size_t at) {
        std::size_t end = at;
        while (end < text.size() && text[end] == text[at]) {
            ++end;
        }
        return end - at;
    }

    // The end of the code span opened by the backticks at `at`, or just past those
    // backticks when no run of the same length closes it.
    static std::size_t codeSpanEnd(std::string_view text, std::size_t at) {
        const std::size_t run = runLength(text, at);
        std::size_t j = at + run;
        while (j < text.size()) {
            if (text[j] != '`') {
                ++j;
                continue;
            }
            const std::size_t closing = runLength(text, j);
            if (closing == run) {
                return j + closing;
            }
            j += closing;
        }
        return at + run;
    }

    // Where the closing markers of the span opened at `at` start, if any: `width` 2
    // for strong text, 1 for emphasis. A span holds text, starts and ends with a
    // non-space, and "_" stands outside words (snake__case, snake_case stay text). A
    // longer closing run closes strong text with its last two markers, so the others
    // stay inside ("**a***" is a bold "a*"); emphasis passes over runs of two or more,
    // which belong to strong text.
    static std::optional<std::size_t> closingMarkers(std::string_view text, std::size_t at, std::size_t width) {
        const char marker = text[at];
        const std::size_t start = at + width;
        if (start >= text.size() || isSpace(text[start])) {
            return std::nullopt;
        }
        if (marker == '_' && at > 0 && isWordCharacter(text[at - 1])) {
            return std::nullopt;
        }
        std::size_t j = start + 1;
        while (j < text.size()) {
            if (text[j] == '`') {
                j = codeSpanEnd(text, j);
                continue;
            }
            if (text[j] == '\\' && j + 1 < text.size()) {
                j += 2;
                continue;
            }
            if (text[j] != marker) {
                ++j;
                continue;
            }
            const std::size_t run = runLength(text, j);
            const bool closes = width == 2 ? run >= 2 : run == 1;
            const bool afterText = !isSpace(text[j - 1]);
            const bool wordEnds = marker != '_' || j + run >= text.size() || !isWordCharacter(text[j + run]);
            if (closes && afterText && wordEnds) {
                return j + run - width;
            }
            j += run;
        }
        return std::nullopt;
    }

    // The end of a link "[label](url)" at `at` whose URL is one web or mail link, with
    // its label and URL; `at` when there is none there.
    static std::size_t linkEnd(std::string_view text, std::size_t at, std::string_view& label, std::string& url) {
        const std::size_t labelEnd = text.find(']', at + 1);
        if (labelEnd == std::string_view::npos || labelEnd == at + 1 || labelEnd + 1 >= text.size() ||
            text[labelEnd + 1] != '(' || text.substr(at + 1, labelEnd - at - 1).find('[') != std::string_view::npos) {
            return at;
        }
        const std::size_t urlEnd = text.find(')', labelEnd + 2);
        if (urlEnd == std::string_view::npos) {
            return at;
        }
        const std::string_view target = text.substr(labelEnd + 2, urlEnd - labelEnd - 2);
        const std::vector<DetectedLink> found = detectLinks(target);
        if (found.size() != 1 || found.front().location != 0 || found.front().length != target.size()) {
            return at;  // only web and mail addresses become links; anything else stays text
        }
        label = text.substr(at + 1, labelEnd - at - 1);
        url = found.front().url;
        return urlEnd + 1;
    }

    static StyledText::Attributes strong(const StyledText::Attributes& attributes) {
        StyledText::Attributes result = attributes;
        StyledText::Font font = attributes.font.value_or(StyledText::Font{});
        font.weight = StyledText::FontWeight::bold;
        result.font = font;
        return result;
    }

    static StyledText::Attributes emphasis(const StyledText::Attributes& attributes) {
        StyledText::Attributes result = attributes;
        StyledText::Font font = attributes.font.value_or(StyledText::Font{});
        font.italic = true;
        result.font = font;
        return result;
    }

    StyledText& out_;
};

class Renderer {
public:
    explicit Renderer(const StyledText::Attributes& attributes) : base_(attributes) {}

    void render(std::string_view source) {
        bool afterBlank = false;
        bool inParagraph = false;  // the previous line was text or an item
        for (const std::string_view raw : splitLines(source)) {
            const Line line = classify(raw);
            switch (line.kind) {
            case LineKind::blank:
                afterBlank = true;
                inParagraph = false;
                continue;
            case LineKind::rule:
                lists_.clear();
                startBlock(afterBlank);
                appendRule();
                inParagraph = false;
                break;
            case LineKind::bullet:
            case LineKind::ordered:
                startBlock(afterBlank);
                appendItem(line);
                inParagraph = true;
                break;
            case LineKind::text:
                if (!lists_.empty() && (inParagraph || line.indent >= lists_.back().content)) {
                    // The item goes on: right after it, or indented to its text.
                    startBlock(afterBlank);
                    append(trimLeading(line.text), indented(lists_.size()));
                } else {
                    lists_.clear();
                    startBlock(afterBlank);
                    append(line.text, base_);
                }
                inParagraph = true;
                break;
            }
            afterBlank = false;
        }
    }

    StyledText take() { return std::move(text_); }

private:
    static std::string_view trimLeading(std::string_view text) {
        while (!text.empty() && isSpace(text.front())) {
            text.remove_prefix(1);
        }
        return text;
    }

    void startBlock(bool afterBlank) {
        if (!text_.empty()) {
            text_.append(afterBlank ? "\n\n" : "\n", base_);
        }
    }

    void append(std::string_view text, const StyledText::Attributes& attributes) {
        InlineMarkup(text_).append(text, attributes);
    }

    // The attributes of a list line at `depth` (1 for the outermost list).
    StyledText::Attributes indented(std::size_t depth) const {
        StyledText::Attributes attributes = base_;
        StyledText::ParagraphStyle style = attributes.paragraphStyle.value_or(StyledText::ParagraphStyle{});
        const double level = static_cast<double>(std::min(depth, kMaxDepth));
        style.firstLineHeadIndent = kIndentPerLevel * (level - 1);
        style.headIndent = kIndentPerLevel * level;
        attributes.paragraphStyle = style;
        return attributes;
    }

    void appendItem(const Line& line) {
        const bool ordered = line.kind == LineKind::ordered;
        while (!lists_.empty() && line.indent < lists_.back().markerIndent) {
            lists_.pop_back();
        }
        if (!lists_.empty() && line.indent >= lists_.back().content) {
            lists_.push_back({line.indent, line.content, ordered, line.number});  // nested in the item above
        } else if (lists_.empty() || lists_.back().ordered != ordered) {
            if (!lists_.empty()) {
                lists_.pop_back();  // another kind of list at the same depth starts afresh
            }
            lists_.push_back({line.indent, line.content, ordered, line.number});
        } else {
            lists_.back().markerIndent = line.indent;
            lists_.back().content = line.content;
        }
        OpenList& list = lists_.back();
        const std::string marker =
            ordered ? std::to_string(list.next) + "." : std::string(bulletFor(lists_.size() - 1));
        if (ordered && list.next < 999'999'999) {
            ++list.next;
        }
        const StyledText::Attributes attributes = indented(lists_.size());
        text_.append(marker + " ", attributes);
        append(line.text, attributes);
    }

    void appendRule() {
        StyledText::Attributes attributes = base_;
        attributes.foregroundColor = themeMediumTextColor();
        text_.append(kRule, attributes);
    }

    const StyledText::Attributes& base_;
    StyledText text_;
    std::vector<OpenList> lists_;
};

}  // namespace

StyledText renderInlineNoteMarkdown(std::string_view source, const StyledText::Attributes& attributes) {
    Renderer renderer(attributes);
    renderer.render(source);
    return renderer.take();
}

}  // namespace plimo
