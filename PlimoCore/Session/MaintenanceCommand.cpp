/*
 * Turns a command text into names with parameter maps, and a parameter map into one printable
 * line. Parsing works in layers: pieces at ";", then the name before the first "(" and the
 * parameter text from there on, then parts at ",". No layer knows quotes or escapes, so a value
 * cannot contain ";" or ",". The printed form is for reading only; parsing does not accept it
 * back.
 */
#include "PlimoCore/Session/MaintenanceCommand.hpp"

#include <cstdio>

#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// `text` without spaces, "(" and ")" at either end; only those three: a tab stays.
std::string_view trimSpacesAndParentheses(std::string_view text) {
    constexpr std::string_view kTrimmed = " ()";
    const std::size_t first = text.find_first_not_of(kTrimmed);
    if (first == std::string_view::npos) {
        return {};
    }
    // The first search found a character to keep, so the last one finds one too: "(a=1)" gives
    // first 1, last 3 and length 3.
    return text.substr(first, text.find_last_not_of(kTrimmed) - first + 1);
}

DebugAction::Params parseParams(std::string_view text) {
    DebugAction::Params params;
    for (const std::string_view part : split(text, ',')) {
        const std::size_t equals = part.find('=');
        if (equals != std::string_view::npos) {
            // With "a=b=c" the key is "a" and the value "b=c".
            params.insert_or_assign(std::string(part.substr(0, equals)), std::string(part.substr(equals + 1)));
        }
    }
    return params;
}

// `text` in double quotes, with backslash escapes for the quote, the backslash and
// control characters, so a line always shows where a key or value begins and ends.
std::string quoted(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\0': out += "\\0"; break;
        default:
            // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and
            // they would be escaped as control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                char escaped[16];
                std::snprintf(escaped, sizeof escaped, "\\u{%x}", static_cast<unsigned>(static_cast<unsigned char>(c)));
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + "\"";
}

}  // namespace

std::vector<MaintenanceCommand> MaintenanceCommand::parse(std::string_view text) {
    std::vector<MaintenanceCommand> commands;
    for (const std::string_view rawPiece : split(text, ';')) {
        const std::string_view piece = trimmingWhitespaceAndNewlines(rawPiece);
        const std::size_t open = piece.find('(');
        if (open == std::string_view::npos) {
            commands.push_back({std::string(piece), {}});
            continue;
        }
        // The second part still starts with "(", which the trimming removes. "run (a=1, b=2)"
        // gives the name "run" and the keys "a" and " b", the latter with its space.
        commands.push_back({std::string(trimSpacesAndParentheses(piece.substr(0, open))),
                            parseParams(trimSpacesAndParentheses(piece.substr(open)))});
    }
    return commands;
}

std::string MaintenanceCommand::describe(const DebugAction::Params& params) {
    if (params.empty()) {
        return "[:]";
    }
    std::string out = "[";
    for (const auto& [key, value] : params) {
        out += (out.size() > 1 ? ", " : "") + quoted(key) + ": " + quoted(value);
    }
    return out + "]";
}

}  // namespace plimo
