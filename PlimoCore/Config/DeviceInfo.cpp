/*
 * Turns what a Linux system says about itself into short texts: the distribution's name and
 * version, the kernel's version number and the hardware's product name. Each comes as a pair of
 * overloads, one that finds the source and one that only parses the text it is given. The
 * distribution and kernel texts are worked out once and kept, while the product name is read again
 * on every call.
 */
#include "PlimoCore/Config/DeviceInfo.hpp"

#include <map>
#include <sstream>

#include <sys/utsname.h>

#include "Platform/Files/FileSystem.hpp"
#include "PlimoCore/Utilities/StringExtensions.hpp"

namespace plimo {
namespace {

// One value of an os-release file: unquoted, or in single or double quotes with
// backslash escapes (the shell-compatible form that file uses).
std::string unquoted(std::string_view value) {
    // The length check keeps a lone quote from counting as both the opening and the closing one.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
        const char quote = value.front();
        value = value.substr(1, value.size() - 2);
        std::string result;
        for (std::size_t i = 0; i < value.size(); ++i) {
            // Only double quotes give the backslash a meaning: "a\"b" becomes a"b, while single
            // quotes keep it as it stands. A backslash in last place has nothing to escape and is
            // kept.
            if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) {
                ++i;
            }
            result += value[i];
        }
        return result;
    }
    return std::string(value);
}

std::string withoutControlCharacters(std::string text) {
    // Taken as unsigned char because the bytes of UTF-8 letters, 0x80 and up, would be negative in
    // a signed char and be removed as below 0x20.
    std::erase_if(text, [](unsigned char c) { return c < 0x20 || c == 0x7f; });
    return text;
}

constexpr const char* kProductNameFile = "/sys/class/dmi/id/product_name";

}  // namespace

std::string DeviceInfo::platformDescription(std::string_view osReleaseText) {
    std::map<std::string, std::string, std::less<>> values;
    std::istringstream lines{std::string(osReleaseText)};
    std::string line;
    while (std::getline(lines, line)) {
        // The first "=" splits the line, so a value may hold more of them. When a key occurs
        // twice, the later line wins.
        const std::size_t equals = line.find('=');
        if (line.empty() || line.front() == '#' || equals == std::string::npos) {
            continue;
        }
        values[line.substr(0, equals)] = withoutControlCharacters(unquoted(std::string_view(line).substr(equals + 1)));
    }
    std::string description = "Linux";
    // NAME="Ubuntu" and VERSION_ID="22.04" give "Linux Ubuntu 22.04"; a missing or empty value is
    // left out together with its space.
    for (const char* key : {"NAME", "VERSION_ID"}) {
        if (const auto found = values.find(key); found != values.end() && !found->second.empty()) {
            description += " " + found->second;
        }
    }
    return description;
}

const std::string& DeviceInfo::platformDescription() {
    static const std::string description = [] {
        for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
            const std::optional<std::string> text = readFileAsString(path);
            // An empty file counts as missing and the next one is tried. A file with text but
            // neither key ends the search and gives plain "Linux".
            if (text && !text->empty()) {
                return platformDescription(*text);
            }
        }
        return std::string("Linux");
    }();
    return description;
}

// "6.8.0-45-generic" gives "6.8.0", "6.1" gives "6.1.0", and a text that does not start with a
// digit gives "0.0.0". A fourth number is ignored.
std::string DeviceInfo::osVersion(std::string_view release) {
    // At most three numbers, each a run of digits, separated by single dots.
    std::string parts[3] = {"0", "0", "0"};
    std::size_t at = 0;
    for (std::string& part : parts) {
        const std::size_t begin = at;
        while (at < release.size() && release[at] >= '0' && release[at] <= '9') {
            ++at;
        }
        if (at == begin) {
            break;
        }
        part = std::string(release.substr(begin, at - begin));
        if (at >= release.size() || release[at] != '.') {
            break;
        }
        ++at;
    }
    return parts[0] + "." + parts[1] + "." + parts[2];
}

const std::string& DeviceInfo::osVersion() {
    static const std::string version = [] {
        utsname name{};
        return uname(&name) == 0 ? osVersion(name.release) : osVersion("");
    }();
    return version;
}

std::optional<std::string> DeviceInfo::modelIdentifier(std::string_view bytes) {
    if (bytes.ends_with('\n')) {
        bytes.remove_suffix(1);
    }
    if (!isValidUTF8(bytes)) {
        return std::nullopt;
    }
    std::string model(bytes);
    // Removing single bytes cannot break a letter, as these three values do not occur inside a
    // longer UTF-8 sequence. "AB/12" becomes "AB12", and empty input gives an empty text, not
    // none.
    std::erase_if(model, [](char c) { return c == '\0' || c == '\\' || c == '/'; });
    return model;
}

std::optional<std::string> DeviceInfo::modelIdentifier() {
    const std::optional<std::string> bytes = readFileAsString(kProductNameFile);
    return bytes ? modelIdentifier(*bytes) : std::nullopt;
}

}  // namespace plimo
