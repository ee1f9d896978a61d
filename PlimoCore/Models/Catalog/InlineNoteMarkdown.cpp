#include "PlimoCore/Models/Catalog/InlineNoteMarkdown.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "PlimoCore/Utilities/DrawingTheme.hpp"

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
        if (!text.empty()) {
            text_.append(text, attributes);
        }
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
