/*
 * Turns the embedded tab-separated text into thesaurus rows, and those rows into the name table
 * that colour naming searches. Both are function-local statics built on first use, in a chain:
 * asking for the shared table builds the rows first, then wraps their names and values. Malformed
 * data ends in fatal() during that first use, so later callers never see a partial table.
 */
#include "PlimoCore/Colors/ColorThesaurus.hpp"

#include <charconv>
#include <iterator>
#include <string_view>

#include "Platform/Diagnostics/Fatal.hpp"

#include "PlimoCore/Utilities/NumberParsing.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {

// The text of ColorThesaurus.tsv, embedded by the build.
extern const std::string_view kColorThesaurusData;

namespace {

constexpr std::size_t kColumnCount = 5;

int level(std::string_view text, std::string_view line) {
    const std::optional<std::int64_t> value = parseInteger(text);
    if (!value || *value < 0 || *value > 255) {
        fatal("Colour thesaurus level out of range in line: " + std::string(line));
    }
    return static_cast<int>(*value);
}

// The stored constant of a level: its quotient by 255 written with 15 significant
// digits and read back, so that 51 gives exactly 0.2 and 8 gives 0.0313725490196078,
// a little less than 8.0 / 255.0.
double storedComponent(int level) {
    // std::to_chars writes no terminating zero, so the view's length comes from the returned end
    // pointer. Fifteen digits with point and exponent fit easily in 32 characters.
    char text[32];
    const std::to_chars_result written =
        std::to_chars(std::begin(text), std::end(text), level / 255.0, std::chars_format::general, 15);
    return parseDouble(std::string_view(text, static_cast<std::size_t>(written.ptr - text))).value();
}

std::vector<ColorThesaurusRow> readRows() {
    std::vector<ColorThesaurusRow> rows;
    bool sawHeader = false;
    for (const std::string_view line : split(kColorThesaurusData, '\n')) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        const std::vector<std::string_view> columns = split(line, '\t');
        // Checked before the header is recognised, so the header line needs five columns too.
        if (columns.size() != kColumnCount) {
            fatal("Colour thesaurus line without five columns: " + std::string(line));
        }
        // The first line that is neither blank nor a comment is dropped as the header, whatever it
        // says; without a header the first colour would be lost.
        if (!sawHeader) {
            sawHeader = true;  // the column names
            continue;
        }
        const int red = level(columns[2], line);
        const int green = level(columns[3], line);
        const int blue = level(columns[4], line);
        rows.push_back(
            ColorThesaurusRow{std::string(columns[0]), std::string(columns[1]), red, green, blue,
                              RGBA(storedComponent(red), storedComponent(green), storedComponent(blue), 1.0)});
    }
    // WaddaColor::closestMatch() dereferences its best entry without a test and relies on this
    // check.
    if (rows.empty()) {
        fatal("Colour thesaurus is empty");
    }
    return rows;
}

std::vector<std::pair<std::string, RGBA>> namedColors() {
    std::vector<std::pair<std::string, RGBA>> entries;
    for (const ColorThesaurusRow& row : colorThesaurusRows()) {
        entries.emplace_back(row.name, row.values);
    }
    return entries;
}

}  // namespace

const std::vector<ColorThesaurusRow>& colorThesaurusRows() {
    static const std::vector<ColorThesaurusRow> rows = readRows();
    return rows;
}

// Returns by value, so the shared table is copied and the caller owns the result.
ColorNameTable ColorThesaurusNames() { return *sharedColorThesaurus(); }

const std::shared_ptr<const ColorNameTable>& sharedColorThesaurus() {
    static const std::shared_ptr<const ColorNameTable> table = std::make_shared<const ColorNameTable>(namedColors());
    return table;
}

}  // namespace plimo
